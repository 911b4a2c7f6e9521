/*
 * Turns requests to open, close, preload or reload screens into typed action records, which wait
 * in `_actions` while a single `_action` runs. A request's `std::any` payload travels inside its
 * action. Screens report back through OnSceneAnimatedIn and OnSceneAnimatedOut, and the current
 * action is over once Complete() has destroyed it. ShowLoading, HideLoading and HideSplash stand
 * apart from this: they act at once, without the queue.
 */
#pragma once
// Owns every scene and popup of the running game and changes them only through a queue of
// actions, one started per frame, the next only once the current one has completed.
#include <any>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Singleton.h"
#include "engine/Object.h"
#include "scenes/SceneID.h"

namespace engine {
class Image;
class Scene;
class Transform;
}  // namespace engine

namespace Kelvarro {

class SceneBase;
// Not the engine::Scene declared above: inside this namespace a plain `Scene` means this class, so
// the engine's type has to be written out in full.
class Scene;
class Popup;
class SceneShield;
class LoadingShield;

class SceneManager : public Singleton<SceneManager> {
  public:
    enum class ActionType {
        OpenScene = 0,
        CloseScene = 1,
        CloseScenes = 2,
        PreloadScene = 3,
        ReloadScene = 4,
        ReloadScenes = 5,
        OpenPopup = 6,
        ClosePopup = 7,
        ClosePopups = 8,
    };
    static const char* ActionTypeName(ActionType type);

    // The queue holds the derived actions through this base, so the virtual destructor is what
    // lets their `std::any` payloads be freed properly. Type has to match the derived struct,
    // since it is the tag to check before casting down.
    struct Action {
        explicit Action(ActionType type) : Type(type) {}
        virtual ~Action() = default;
        ActionType Type;
    };
    // PopupOpenAction does not derive from this although it has a SceneId of its own, so an
    // OpenPopup action must not be cast to SceneAction.
    struct SceneAction : Action {
        SceneAction(ActionType type, SceneID id) : Action(type), SceneId(id) {}
        SceneID SceneId;
    };
    struct SceneOpenAction : SceneAction {
        SceneOpenAction(SceneID id, std::any data, SceneOpenType openType)
            : SceneAction(ActionType::OpenScene, id), OpenType(openType), Data(std::move(data)) {}
        SceneOpenType OpenType;
        std::any Data;
    };
    struct SceneReloadAction : SceneAction {
        SceneReloadAction(SceneID id, std::any data)
            : SceneAction(ActionType::ReloadScene, id), Data(std::move(data)) {}
        std::any Data;
        int Index = 0;
    };
    struct PopupOpenAction : Action {
        PopupOpenAction(SceneID id, std::any data)
            : Action(ActionType::OpenPopup), SceneId(id), Data(std::move(data)) {}
        SceneID SceneId;
        std::any Data;
    };

    // Authored.
    engine::Ref<engine::Image> loadingScreen;
    engine::Ref<SceneShield> popupShield;
    engine::Ref<LoadingShield> loadingShield;

    // Enqueue operations; nothing happens until the per-frame step takes the action.
    void OpenScene(SceneID sceneId, std::any data = {},
                   SceneOpenType openType = SceneOpenType::Additive);
    void PreloadScene(SceneID sceneId);
    void CloseScene();
    void CloseScene(SceneID sceneId);
    void CloseScenes();
    void OpenPopup(SceneID sceneId, std::any data = {});
    void ClosePopup();
    void ClosePopups();
    void ReloadScenes();
    // `data` has no default on purpose of overloading: with one, a call with just an id would be
    // ambiguous with the private ReloadScene(SceneID) below, which is a step of the running action
    // and not a request.
    void ReloadScene(SceneID sceneId, std::any data);

    // Transition reports from screens.
    void OnSceneAnimatedIn(SceneBase* scene);
    void OnSceneAnimatedOut(SceneBase* scene);

    // Overlays (fades of the loading overlay and the splash).
    void ShowLoading(bool loadingAnimationEnabled, float opacity,
                     std::function<void()> onComplete = nullptr);
    void HideLoading();
    void HideSplash();

    static SceneID GetSceneID(const std::string& sceneId);
    static SceneBase* GetScene(engine::Scene& scene);
    SceneBase* GetLoadedScene(SceneID sceneId) const;

    // What a tester reads.
    const Action* CurrentAction() const { return _action.get(); }
    // Counts the waiting actions only: with one running and two behind it, this gives 2. An idle
    // manager therefore needs both an empty queue and a null CurrentAction().
    size_t QueueLength() const { return _actions.size(); }
    // How many actions have been taken from the queue so far; tells one action from the next.
    uint64_t ActionsStarted() const { return _nActionsStarted; }
    std::vector<std::string> VisibleSceneNames() const;
    std::vector<std::string> VisiblePopupNames() const;
    std::vector<std::string> RegisteredNames() const;
    // This list and the popups' are the manager's own, not copies like the name lists above, so an
    // iterator into them must not be kept while scenes or popups may change.
    const std::vector<engine::Ref<Scene>>& VisibleScenes() const { return _visibleScenes; }
    const std::vector<engine::Ref<Popup>>& VisiblePopups() const { return _visiblePopups; }
    engine::Transform* PoolNode() const { return _pool; }
    engine::Transform* SceneNode() const { return _sceneNode; }
    engine::Transform* PopupNode() const { return _popupNode; }

    void Awake() override;
    void Update() override;

  private:
    void Enqueue(std::unique_ptr<Action> action);
    void StartAction();
    // Anything still needed from the action, its payload included, must be read before this call.
    // It does not start the next action itself.
    void Complete() { _action.reset(); }
    void LoadScene(SceneID sceneId);
    void Present(SceneBase& scene, engine::Transform* node, SceneID id, const std::any& data);
    void ConsumeScene(SceneBase* scene);
    void ReloadScene(SceneID sceneId);  // the reload step of the current action
    void OnSceneLoaded(engine::Scene& scene);
    void OnSceneLoaded(SceneBase* scene);
    void OnSceneLoadFailed(const std::string& name);
    void AbandonLoad();
    bool ShowPopupBelow();
    void Adopt();
    bool IsRegistered(const std::string& name) const;
    void ShowPopupShield();
    void HidePopupShield();

    engine::Transform* _sceneNode = nullptr;
    engine::Transform* _popupNode = nullptr;
    std::unique_ptr<Action> _action;
    engine::Transform* _pool = nullptr;
    std::vector<engine::Ref<Scene>> _visibleScenes;
    std::vector<engine::Ref<Popup>> _visiblePopups;
    std::deque<std::unique_ptr<Action>> _actions;
    std::unordered_map<std::string, engine::Ref<SceneBase>> _scenes;
    // Comparing CurrentAction() pointers could not replace this count, since a new action may be
    // allocated at the address of a freed one.
    uint64_t _nActionsStarted = 0;
};

}  // namespace Kelvarro
