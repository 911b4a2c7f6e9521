/*
 * Shows, loads, hides and disposes of the game's screens through a queue of requests worked off
 * one at a time. An open, close, preload or reload call appends an action, and Update starts the
 * next one when none is running. An action that needs a load or a transition stays current until
 * the engine's load handlers or the screen's transition report lead it to Complete, so a screen
 * that did not report would hold the queue. _scenes finds screens by name, while _visibleScenes
 * and _visiblePopups list those in use from bottom to top. Screens marked to stay alive wait
 * inactive under the pool node instead of being destroyed.
 */
#include "scenes/SceneManager.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/World.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "scenes/Popup.h"
#include "scenes/Scene.h"
#include "scenes/SceneShield.h"

namespace Kelvarro {

const char* SceneManager::ActionTypeName(ActionType type) {
    switch (type) {
        case ActionType::OpenScene:
            return "OpenScene";
        case ActionType::CloseScene:
            return "CloseScene";
        case ActionType::CloseScenes:
            return "CloseScenes";
        case ActionType::PreloadScene:
            return "PreloadScene";
        case ActionType::ReloadScene:
            return "ReloadScene";
        case ActionType::ReloadScenes:
            return "ReloadScenes";
        case ActionType::OpenPopup:
            return "OpenPopup";
        case ActionType::ClosePopup:
            return "ClosePopup";
        case ActionType::ClosePopups:
            return "ClosePopups";
    }
    return "?";
}

// ---- enqueue operations ---------------------------------------------------------------------

namespace {
// A request for an identifier without a scene name would ask the engine for a scene that does
// not exist and hold the queue for good; it is refused when it is made.
bool Loadable(SceneID id, const char* what) {
    if (SceneNames::GetSceneName(id) != SceneNames::INVALID_SCENE) return true;
    engine::Log::Error(std::string("SceneManager: ") + what + " refused: scene " +
                       std::to_string(static_cast<int>(id)) + " has no scene name");
    return false;
}

// The root an action attaches must be of the kind it shows: a scene for opens and reloads, a
// popup for popup opens.
template <class T>
T* RootAs(SceneBase* scene, const char* kind) {
    // On a mismatch this logs and returns null; the caller still has to end its action, or the
    // queue would stay held.
    auto* root = dynamic_cast<T*>(scene);
    if (!root)
        engine::Log::Error("SceneManager: '" + scene->GetGameObject().Name() + "' is not a " +
                           kind);
    return root;
}
}  // namespace

// Appending starts nothing by itself, so requests can be made from inside a transition or a
// running action; they wait for a later step of Update.
void SceneManager::Enqueue(std::unique_ptr<Action> action) {
    _actions.push_back(std::move(action));
}

void SceneManager::OpenScene(SceneID sceneId, std::any data, SceneOpenType openType) {
    if (!Loadable(sceneId, "OpenScene")) return;
    Enqueue(std::make_unique<SceneOpenAction>(sceneId, std::move(data), openType));
}

void SceneManager::PreloadScene(SceneID sceneId) {
    if (!Loadable(sceneId, "PreloadScene")) return;
    Enqueue(std::make_unique<SceneAction>(ActionType::PreloadScene, sceneId));
}

void SceneManager::CloseScene() {
    // END stands here for whichever scene is topmost when the action starts, not when the request
    // is made.
    Enqueue(std::make_unique<SceneAction>(ActionType::CloseScene, SceneID::END));
}

void SceneManager::CloseScene(SceneID sceneId) {
    // The identifier is looked up when the action starts, so an open queued earlier counts:
    // OpenScene followed by CloseScene for the same screen closes it. An identifier with no loaded
    // scene completes at once.
    Enqueue(std::make_unique<SceneAction>(ActionType::CloseScene, sceneId));
}

void SceneManager::CloseScenes() {
    Enqueue(std::make_unique<Action>(ActionType::CloseScenes));
}

void SceneManager::OpenPopup(SceneID sceneId, std::any data) {
    if (!Loadable(sceneId, "OpenPopup")) return;
    Enqueue(std::make_unique<PopupOpenAction>(sceneId, std::move(data)));
}

void SceneManager::ClosePopup() {
    Enqueue(std::make_unique<Action>(ActionType::ClosePopup));
}
void SceneManager::ClosePopups() {
    Enqueue(std::make_unique<Action>(ActionType::ClosePopups));
}
void SceneManager::ReloadScenes() {
    Enqueue(std::make_unique<Action>(ActionType::ReloadScenes));
}

void SceneManager::ReloadScene(SceneID sceneId, std::any data) {
    if (!Loadable(sceneId, "ReloadScene")) return;
    Enqueue(std::make_unique<SceneReloadAction>(sceneId, std::move(data)));
}

// ---- creation and the per-frame step --------------------------------------------------------

void SceneManager::Awake() {
    // The handlers hold a Ref and test it, because the world may call them after this manager is
    // gone.
    engine::Ref<SceneManager> self = Instance();
    engine::World::Current().AddSceneLoadedHandler(
        [self](engine::Scene& scene, engine::LoadSceneMode) {
            if (self) self->OnSceneLoaded(scene);
        });
    engine::World::Current().AddSceneLoadFailedHandler([self](const std::string& name) {
        if (self) self->OnSceneLoadFailed(name);
    });
    engine::Transform& own = GetTransform();
    auto makeNode = [&](const char* name) {
        engine::GameObject* node = engine::GameObject::Create(name);
        node->GetTransform().SetParent(&own, false);
        return &node->GetTransform();
    };
    _pool = makeNode("pool");
    _sceneNode = makeNode("scenes");
    _popupNode = makeNode("popups");
    _visibleScenes.reserve(4);
    _visiblePopups.reserve(4);
    _scenes.reserve(10);
    // Comes last because adopting puts screens under the nodes made above.
    Adopt();
}

// Takes over screens from scenes that were loaded before the manager woke. They are already on
// display, so they are listed and registered without Init or an in transition.
void SceneManager::Adopt() {
    engine::World& world = engine::World::Current();
    for (int i = 0; i < world.SceneCount(); ++i) {
        engine::Scene& scene = *world.GetSceneAt(i);
        SceneBase* base = GetScene(scene);
        if (!base) continue;
        engine::Transform* node = nullptr;
        if (auto* s = dynamic_cast<Scene*>(base)) {
            _visibleScenes.emplace_back(s);
            node = _sceneNode;
        } else if (auto* p = dynamic_cast<Popup*>(base)) {
            _visiblePopups.emplace_back(p);
            node = _popupNode;
        } else {
            // Neither a scene nor a popup: not a screen the manager can show; leave it alone.
            engine::Log::Error("SceneManager: '" + scene.Name() +
                               "' has a screen root that is neither a scene nor a popup");
            continue;
        }
        // A scene whose name is not in the table gets END as its identifier, yet it is still
        // listed and registered under its own name.
        base->SetID(GetSceneID(scene.Name()));
        base->GetGameObject().SetName(scene.Name());
        _scenes[scene.Name()] = base;
        base->GetTransform().SetParent(node, false);
        world.UnloadSceneAsync(&scene);
        if (popupShield) popupShield->GetTransform().SetSiblingIndex(_sceneNode->GetSiblingIndex());
    }
}

void SceneManager::Update() {
    // The back key goes to the top popup, and to the top scene when no popup is listed. It is read
    // before the queue and even while an action runs, so a close it requests can start in this
    // same step if the manager is idle.
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) {
        if (!_visiblePopups.empty()) {
            if (auto& top = _visiblePopups.back()) top->OnBackButtonPressed();
        } else if (!_visibleScenes.empty()) {
            if (auto& top = _visibleScenes.back()) top->OnBackButtonPressed();
        }
    }
    if (_action) return;
    if (_actions.empty()) return;
    // The action becomes current before it starts, because a transition without animation reports
    // back within StartAction and the report reads _action. One action is started per frame, even
    // if it completes at once.
    _action = std::move(_actions.front());
    _actions.pop_front();
    ++_nActionsStarted;
    StartAction();
}

// Each branch either completes the action here or leaves it current for a later report or load to
// finish. Complete is the last use of the action in its branch.
void SceneManager::StartAction() {
    Action& action = *_action;
    switch (action.Type) {
        case ActionType::OpenScene:
        case ActionType::PreloadScene:
            LoadScene(static_cast<SceneAction&>(action).SceneId);
            break;
        case ActionType::CloseScene: {
            SceneID id = static_cast<SceneAction&>(action).SceneId;
            Scene* scene = nullptr;
            if (id == SceneID::END) {
                if (_visibleScenes.empty()) return Complete();
                scene = _visibleScenes.back().Get();
                // Taken off the list before AnimateOut, which may report within the call and
                // dispose of the scene.
                _visibleScenes.pop_back();
            } else {
                scene = dynamic_cast<Scene*>(GetLoadedScene(id));
                if (!scene) return Complete();
                auto it = std::find(_visibleScenes.begin(), _visibleScenes.end(), scene);
                if (it != _visibleScenes.end()) _visibleScenes.erase(it);
            }
            if (!scene) return Complete();
            scene->AnimateOut();
            break;
        }
        case ActionType::CloseScenes:
            // These scenes go without an out transition, so no report is awaited and the action
            // completes here.
            for (auto& s : _visibleScenes)
                if (s) ConsumeScene(s.Get());
            _visibleScenes.clear();
            Complete();
            break;
        case ActionType::ReloadScene:
            ReloadScene(static_cast<SceneReloadAction&>(action).SceneId);
            break;
        case ActionType::ReloadScenes: {
            // The list is swapped out first, leaving _visibleScenes empty for the reopened scenes.
            // They are requested from bottom to top as Additive, so with A below B they come back
            // in that order and neither replaces the other. The opens go to the end of the queue,
            // behind requests already waiting, and carry no data. The identifier is read before
            // ConsumeScene, which may destroy the scene.
            std::vector<engine::Ref<Scene>> visible;
            visible.swap(_visibleScenes);
            for (auto& s : visible) {
                if (!s) continue;
                Enqueue(std::make_unique<SceneOpenAction>(s->ID(), std::any{},
                                                          SceneOpenType::Additive));
                ConsumeScene(s.Get());
            }
            Complete();
            break;
        }
        case ActionType::OpenPopup: {
            auto& open = static_cast<PopupOpenAction&>(action);
            SceneBase* shown = GetLoadedScene(open.SceneId);
            // A popup that is already active is not opened twice; its new data is dropped.
            if (shown && shown->GetGameObject().ActiveSelf()) return Complete();
            // A popup on top goes out first, and its report then starts the load in
            // OnSceneAnimatedOut. The shield is already up in that case, so it is shown just for
            // the first popup.
            if (!_visiblePopups.empty() && _visiblePopups.back()) {
                _visiblePopups.back()->AnimateOut();
            } else {
                ShowPopupShield();
                LoadScene(open.SceneId);
            }
            break;
        }
        case ActionType::ClosePopup:
        case ActionType::ClosePopups: {
            if (_visiblePopups.empty()) return Complete();
            engine::Ref<Popup> top = _visiblePopups.back();
            _visiblePopups.pop_back();
            // Noted before the transition starts, because a popup that reports at once finishes
            // the whole close inside AnimateOut.
            bool wasLast = _visiblePopups.empty();
            // The shield starts fading as the last popup's transition starts.
            if (top)
                top->AnimateOut();
            else
                Complete();
            if (wasLast) HidePopupShield();
            break;
        }
    }
}

// ---- transition reports ---------------------------------------------------------------------

void SceneManager::OnSceneAnimatedIn(SceneBase*) {
    Complete();
}

void SceneManager::OnSceneAnimatedOut(SceneBase* scene) {
    if (!_action) {
        engine::Log::Warning(
            "SceneManager: a screen finished its out transition while nothing was running");
        return;
    }
    switch (_action->Type) {
        case ActionType::CloseScene:
            if (scene) ConsumeScene(scene);
            Complete();
            break;
        case ActionType::OpenPopup:
            // The covered popup is hidden but stays in _visiblePopups. With A up and B requested,
            // the list becomes A, B once B has loaded, and closing B finds A again.
            if (scene) scene->GetGameObject().SetActive(false);
            LoadScene(static_cast<PopupOpenAction&>(*_action).SceneId);
            break;
        case ActionType::ClosePopup:
            if (scene) ConsumeScene(scene);
            // With a popup beneath, the close lasts until that one's in transition reports;
            // otherwise it ends here.
            if (!ShowPopupBelow()) Complete();
            break;
        case ActionType::ClosePopups:
            if (scene) ConsumeScene(scene);
            // The popups left were covered and are already inactive, so they are disposed of
            // without transitions.
            for (auto& p : _visiblePopups)
                if (p) ConsumeScene(p.Get());
            _visiblePopups.clear();
            HidePopupShield();
            Complete();
            break;
        default:
            break;  // opens, preloads and reloads wait for their in transition
    }
}

// ---- loading, the registry and disposal -----------------------------------------------------

SceneID SceneManager::GetSceneID(const std::string& name) {
    // Reads the table directly, so unlike GetSceneName it also knows index 0: "GameManager" gives
    // GameManager, and an unknown name gives END.
    for (int id = static_cast<int>(SceneID::GameManager); id < static_cast<int>(SceneID::END); ++id)
        if (SceneNames::ScenesNameArray()[id] == name) return static_cast<SceneID>(id);
    return SceneID::END;
}

// Goes through the roots in order and takes the first screen found, looking on a root itself
// before its children; null when the scene holds none.
SceneBase* SceneManager::GetScene(engine::Scene& scene) {
    for (engine::GameObject* root : scene.GetRootGameObjects()) {
        if (auto* base = root->GetComponent<SceneBase>()) return base;
        if (auto* base = root->GetComponentInChildren<SceneBase>()) return base;
    }
    return nullptr;
}

bool SceneManager::IsRegistered(const std::string& name) const {
    auto it = _scenes.find(name);
    // An entry whose screen has since been destroyed counts as not registered, so LoadScene loads
    // it afresh.
    return it != _scenes.end() && it->second;
}

SceneBase* SceneManager::GetLoadedScene(SceneID sceneId) const {
    auto it = _scenes.find(SceneNames::GetSceneName(sceneId));
    return it == _scenes.end() ? nullptr : it->second.Get();
}

// Brings a screen to OnSceneLoaded by one of two ways: an unregistered one is loaded and arrives
// later through the engine's handler, while an inactive registered one is switched on and handed
// over at once. One that is already active has nothing to do, and the action completes.
void SceneManager::LoadScene(SceneID sceneId) {
    const std::string& name = SceneNames::GetSceneName(sceneId);
    if (!IsRegistered(name)) {
        // A name the engine does not know cannot finish loading: the action gives up at once.
        if (!engine::World::Current().LoadSceneAsync(name)) AbandonLoad();
        return;
    }
    SceneBase* scene = _scenes[name].Get();
    if (scene->GetGameObject().ActiveSelf()) return Complete();
    scene->GetGameObject().SetActive(true);
    OnSceneLoaded(scene);
}

void SceneManager::OnSceneLoaded(engine::Scene& scene) {
    SceneBase* base = GetScene(scene);
    if (!base) return;
    // The object takes the name used as the registry key, because ConsumeScene later erases the
    // entry by the object's name.
    base->GetGameObject().SetName(scene.Name());
    _scenes[scene.Name()] = base;
    // A screen the action accepts is moved under one of the manager's nodes here, before the scene
    // it came from is asked to unload.
    OnSceneLoaded(base);
    engine::World::Current().UnloadSceneAsync(&scene);
}

// A scene whose builder threw never arrives: the action waiting for it gives up.
void SceneManager::OnSceneLoadFailed(const std::string& name) {
    if (!_action) return;
    SceneID waitedFor = SceneID::END;
    switch (_action->Type) {
        case ActionType::OpenScene:
        case ActionType::PreloadScene:
        case ActionType::ReloadScene:
            waitedFor = static_cast<SceneAction&>(*_action).SceneId;
            break;
        case ActionType::OpenPopup:
            waitedFor = static_cast<PopupOpenAction&>(*_action).SceneId;
            break;
        default:
            return;
    }
    // Other scenes may fail to load while this action waits, so the failure counts only when the
    // name matches.
    if (waitedFor == SceneID::END || SceneNames::GetSceneName(waitedFor) != name) return;
    AbandonLoad();
}

// The screen the current action waits for will not come: the action gives the queue back. A
// popup that was to cover another brings that one back, and one that was to come up over
// nothing takes its shield down again, so the game below stays playable.
void SceneManager::AbandonLoad() {
    if (_action->Type == ActionType::OpenPopup) {
        if (ShowPopupBelow()) return;  // its in transition completes the action
        HidePopupShield();
    }
    Complete();
}

// The popup now on top, hidden while another covered it, comes back with its in transition;
// false when there is none.
bool SceneManager::ShowPopupBelow() {
    if (_visiblePopups.empty() || !_visiblePopups.back()) return false;
    Popup* below = _visiblePopups.back().Get();
    below->GetGameObject().SetActive(true);
    below->AnimateIn();
    return true;
}

// Where new and reactivated screens meet: the current action decides the node, the list and
// whether the screen is shown. Without a current action the screen is just registered.
void SceneManager::OnSceneLoaded(SceneBase* scene) {
    if (!_action) return;
    switch (_action->Type) {
        case ActionType::OpenScene: {
            auto& open = static_cast<SceneOpenAction&>(*_action);
            auto* asScene = RootAs<Scene>(scene, "scene");
            // Checked before the lists are touched, so a root of the wrong kind leaves the visible
            // scenes as they were.
            if (!asScene) return Complete();
            // The old scenes are removed only now that the new one is here, so they stay up while
            // it loads. A kept-alive scene keeps its registry entry; the others lose theirs and
            // will be loaded again when next opened.
            if (open.OpenType == SceneOpenType::Single) {
                for (auto& visible : _visibleScenes) {
                    if (!visible) continue;
                    if (visible->AliveAfterClose()) {
                        visible->GetTransform().SetParent(_pool, false);
                        visible->GetGameObject().SetActive(false);
                    } else {
                        _scenes.erase(visible->GetGameObject().Name());
                        engine::Destroy(&visible->GetGameObject());
                    }
                }
                _visibleScenes.clear();
            }
            _visibleScenes.emplace_back(asScene);
            Present(*scene, _sceneNode, open.SceneId, open.Data);
            break;
        }
        case ActionType::PreloadScene:
            // A preloaded screen waits inactive in the pool, still registered, so a later open
            // just activates it. Init and the in transition are left to that open, which has the
            // data.
            scene->GetTransform().SetParent(_pool, false);
            scene->GetGameObject().SetActive(false);
            scene->SetID(static_cast<SceneAction&>(*_action).SceneId);
            Complete();
            break;
        case ActionType::ReloadScene: {
            auto& reload = static_cast<SceneReloadAction&>(*_action);
            auto* asScene = RootAs<Scene>(scene, "scene");
            if (!asScene) return Complete();
            // An index past the end (scenes closed meanwhile) puts it last.
            int at = std::clamp(reload.Index, 0, static_cast<int>(_visibleScenes.size()));
            _visibleScenes.insert(_visibleScenes.begin() + at, engine::Ref<Scene>(asScene));
            Present(*scene, _sceneNode, reload.SceneId, reload.Data);
            break;
        }
        case ActionType::OpenPopup: {
            auto& open = static_cast<PopupOpenAction&>(*_action);
            auto* popup = RootAs<Popup>(scene, "popup");
            // Unlike the scene cases this cannot simply complete: the shield is up or another
            // popup was hidden to make room, and AbandonLoad undoes that.
            if (!popup) return AbandonLoad();  // not a popup: it will not come up
            _visiblePopups.emplace_back(popup);
            Present(*scene, _popupNode, open.SceneId, open.Data);
            break;
        }
        default:
            break;
    }
}

// The screen is already listed; it goes under its node (as the node's last child) as the
// screen `id`, takes the request's data and plays its in transition.
void SceneManager::Present(SceneBase& scene, engine::Transform* node, SceneID id,
                           const std::any& data) {
    scene.GetTransform().SetParent(node, false);
    scene.SetID(id);
    // Init comes before AnimateIn, which may report and complete the action within the call.
    scene.Init(data);
    scene.AnimateIn();
}

// Puts away a screen that is done: a kept-alive one goes inactive to the pool and stays registered
// for reuse, another is unregistered and destroyed. The visible lists are the caller's to update.
void SceneManager::ConsumeScene(SceneBase* scene) {
    if (scene->AliveAfterClose()) {
        scene->GetGameObject().SetActive(false);
        scene->GetTransform().SetParent(_pool, false);
    } else {
        _scenes.erase(scene->GetGameObject().Name());
        engine::Destroy(&scene->GetGameObject());
    }
}

void SceneManager::ReloadScene(SceneID sceneId) {
    const std::string& name = SceneNames::GetSceneName(sceneId);
    // Only a screen that is loaded and active is reloaded; otherwise the request completes without
    // effect.
    if (!IsRegistered(name) || !_scenes[name]->GetGameObject().ActiveSelf()) return Complete();
    SceneBase* scene = _scenes[name].Get();
    auto& reload = static_cast<SceneReloadAction&>(*_action);
    if (scene->AliveAfterClose()) {
        // A kept-alive scene is neither destroyed nor loaded again: it takes the new data and
        // plays its in transition, which completes the reload.
        scene->Init(reload.Data);
        scene->AnimateIn();
        return;
    }
    // Read before the root is destroyed and used when the new one arrives, clamped to the list as
    // it is then: index 2 with one scene left becomes 1.
    reload.Index = scene->GetTransform().GetSiblingIndex();
    auto it = std::find(_visibleScenes.begin(), _visibleScenes.end(), dynamic_cast<Scene*>(scene));
    if (it != _visibleScenes.end()) _visibleScenes.erase(it);
    // The entry goes before the new load, which registers its own root under the same name. The
    // reference `name` stays valid because it points into the static name table, not into this
    // map.
    _scenes.erase(name);
    engine::Destroy(&scene->GetGameObject());
    if (!engine::World::Current().LoadSceneAsync(name)) AbandonLoad();
}

void SceneManager::ShowPopupShield() {
    if (popupShield) popupShield->Show(0.8f, nullptr);
}

void SceneManager::HidePopupShield() {
    if (popupShield) popupShield->Hide();
}

// ---- what a tester reads --------------------------------------------------------------------

std::vector<std::string> SceneManager::VisibleSceneNames() const {
    std::vector<std::string> out;
    for (auto& s : _visibleScenes)
        if (s) out.push_back(s->GetGameObject().Name());
    return out;
}

// Covered popups are included although they are inactive, from the lowest to the one on top.
std::vector<std::string> SceneManager::VisiblePopupNames() const {
    std::vector<std::string> out;
    for (auto& p : _visiblePopups)
        if (p) out.push_back(p->GetGameObject().Name());
    return out;
}

std::vector<std::string> SceneManager::RegisteredNames() const {
    std::vector<std::string> out;
    for (auto& [name, base] : _scenes)
        if (base) out.push_back(name);
    // Sorted so that the result does not depend on the order in which the registry is walked.
    std::sort(out.begin(), out.end());
    return out;
}

// ---- the overlays: the loading overlay and the splash ---------------------------------------

void SceneManager::ShowLoading(bool loadingAnimationEnabled, float opacity,
                               std::function<void()> onComplete) {
    // Without an overlay the request is logged and onComplete is not called.
    if (!loadingShield) {
        engine::Log::Error("SceneManager: no loading overlay to show");
        return;
    }
    loadingShield->Show(loadingAnimationEnabled, opacity, std::move(onComplete));
}

void SceneManager::HideLoading() {
    if (!loadingShield) {
        engine::Log::Error("SceneManager: no loading overlay to hide");
        return;
    }
    loadingShield->Hide();
}

void SceneManager::HideSplash() {
    if (!loadingScreen) return;
    engine::Transform* parent = loadingScreen->GetTransform().Parent();
    // An inactive parent means the splash has already been put away, so calling again then does
    // nothing.
    if (!parent || !parent->GetGameObject().ActiveSelf()) return;
    engine::Ref<engine::GameObject> splash = &parent->GetGameObject();
    // The image fades, but its parent is switched off at the end, taking the whole splash with it.
    // The Ref is tested because the node may be destroyed during the fade.
    engine::Tweens::Fade(*loadingScreen, 0, 0.2f)->OnComplete([splash] {
        if (splash) splash->SetActive(false);
    });
}

}  // namespace Kelvarro
