#pragma once
// The running engine: scenes, objects, clocks, input and the frame loop.
//
// One frame: input, finished scene loads (scene-loaded event), pending Starts, fixed steps
// (FixedUpdate then systems' physics and trigger events), Update, then the systems in stage
// order (sequences, tweens, animation), LateUpdate, camera rig, render, and the destruction
// sweep (DestructionSweep.h).
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/Clock.h"
#include "engine/Component.h"
#include "engine/DestructionSweep.h"
#include "engine/ErrorBoundary.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/Time.h"

namespace engine {

enum class Stage { FixedStep, Sequences, Tweens, Animation, CameraRig, Render, EndOfFrame, Count };

class World;

constexpr unsigned StageBit(Stage stage) {
    return 1u << static_cast<unsigned>(stage);
}
constexpr unsigned AllStages = (1u << static_cast<unsigned>(Stage::Count)) - 1;

// An engine service stepped by the world (tweens, physics, animators, renderer...).
class System {
  public:
    virtual ~System() = default;
    // The stages the system takes part in (StageBit of each; FixedStep for OnFixedStep), asked
    // once when the system joins the world: the world calls it at no other stage.
    virtual unsigned Stages() const { return AllStages; }
    virtual void OnStage(Stage /*stage*/, World& /*world*/) {}
    virtual void OnFixedStep(World& /*world*/, float /*dt*/) {}
    // Runs before the world tears down its objects; free anything that points into them.
    virtual void OnWorldShutdown(World& /*world*/) {}
};

class World {
  public:
    explicit World(Clock* clock = nullptr);  // null: the world owns a manual clock
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    static World* CurrentOrNull();

    // One frame, read from the clock.
    void Tick();

    Clock& GetClock() { return *_clock; }
    ManualClock* GetManualClock() { return _manualClock.get(); }
    TimeState& GetTime() { return _time; }
    InputState& GetInput() { return _input; }
    void SetScreenSize(int width, int height) {
        _screenWidth = width;
        _screenHeight = height;
    }
    int ScreenWidth() const { return _screenWidth; }
    int ScreenHeight() const { return _screenHeight; }

    // Scenes.
    void RegisterScene(const std::string& name, SceneBuilder builder);
    bool IsSceneRegistered(const std::string& name) const;
    // Completes on a later frame with the scene-loaded event; false for an unknown name.
    bool LoadSceneAsync(const std::string& name);
    // Builds a registered scene now (the first scene of the application).
    Scene* LoadSceneNow(const std::string& name);
    void UnloadSceneAsync(Scene* scene);
    int SceneCount() const { return static_cast<int>(_scenes.size()); }
    Scene* GetSceneAt(int index) const { return _scenes[index].get(); }
    Scene* GetSceneByName(const std::string& name) const;
    Scene* ActiveScene() const { return _activeScene; }
    void SetActiveScene(Scene* scene) { _activeScene = scene; }
    Scene& DontDestroyOnLoadScene() { return *_dontDestroyScene; }
    bool IsLoadPending() const { return !_pendingLoads.empty(); }
    using SceneLoadedHandler = std::function<void(Scene&, LoadSceneMode)>;
    void AddSceneLoadedHandler(SceneLoadedHandler handler) {
        _sceneLoaded.push_back(std::move(handler));
    }
    // Told the name of a queued load whose builder threw: that scene will never be loaded.
    using SceneLoadFailedHandler = std::function<void(const std::string& name)>;
    void AddSceneLoadFailedHandler(SceneLoadFailedHandler handler) {
        _sceneLoadFailed.push_back(std::move(handler));
    }

    // Objects.
    GameObject* CreateObject(std::string name, Transform* parent = nullptr, Scene* scene = nullptr);
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    void DontDestroyOnLoad(GameObject* object);
    // Something else the world holds (a tween) joins its table, so that handles reach it.
    void Track(Object& object) { _objects.Add(object); }
    template <class T>
    T* FindObjectOfType() const {
        for (Component* c : _components)
            if (Findable(c))
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        for (Component* c : _components)
            if (Findable(c))
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }

    // Systems, created on first use and stepped in the order they were created.
    template <class S>
    S& GetSystem() {
        auto it = _systemIndex.find(typeid(S));
        if (it != _systemIndex.end()) return *static_cast<S*>(it->second);
        auto owned = std::make_unique<S>();
        S* raw = owned.get();
        _systemIndex.emplace(typeid(S), raw);
        Join(std::move(owned));
        return *raw;
    }
    template <class S>
    S* FindSystem() const {
        auto it = _systemIndex.find(typeid(S));
        return it == _systemIndex.end() ? nullptr : static_cast<S*>(it->second);
    }
    void AddSystem(std::unique_ptr<System> system, std::type_index type);

    // Application notifications, delivered to every active component.
    void NotifyQuit();
    void NotifyPause(bool paused);
    bool IsShuttingDown() const { return _shuttingDown; }

    // While building a scene, Awake and OnEnable wait until the whole scene exists, so that
    // authored references are in place when components wake.
    void BeginBuild() { ++_buildDepth; }
    void EndBuild();

    // The error boundary's memory: true the first time a component's callback (by the
    // component's creation order), or a named system stage, fails in this world.
    bool NoteFailure(uint64_t componentOrder, Callback callback) {
        return _failedSteps.emplace(componentOrder, callback).second;
    }
    bool NoteFailure(const std::string& key) { return _failedStages.insert(key).second; }

  private:
    friend class GameObject;
    friend class Transform;
    friend class Component;
    friend class DestructionSweep;
    static void MakeCurrent(World* world);
    static bool Findable(const Component* c) {
        return !c->IsDestroyPending() && c->GetGameObject().ActiveInHierarchy();
    }
    void Register(Component* c);
    void ActivateComponent(Component* c);  // Awake if due, OnEnable, queue Start
    void DeactivateComponent(Component* c);
    void OnHierarchyActivated(GameObject& object);
    void OnHierarchyDeactivated(GameObject& object);
    void FinishLoads();
    void RunStarts();
    void RunFixedSteps();
    void OnReparented(GameObject& object) { _sweep.OnReparented(object); }
    // The active scene, or a fresh one when none is loaded.
    Scene& SceneForNewRoots();
    void RunStage(Stage stage);
    void Join(std::unique_ptr<System> system);
    // The components of one step (Update, LateUpdate or FixedUpdate), in creation order.
    enum StepKind { UpdateStep, LateUpdateStep, FixedUpdateStep, StepKinds };
    void StepComponents(StepKind kind, void (Component::*step)(), uint8_t idle, Callback callback);
    void AddStepper(Component* c);

    std::unique_ptr<ManualClock> _manualClock;
    Clock* _clock;
    double _startTime = 0, _lastTime = 0;
    double _fixedAccumulator = 0;
    TimeState _time;
    InputState _input;
    int _screenWidth = 540, _screenHeight = 960;

    std::map<std::string, SceneBuilder> _registry;
    std::vector<std::unique_ptr<Scene>> _scenes;
    std::unique_ptr<Scene> _dontDestroyScene;
    Scene* _activeScene = nullptr;
    int _nextSceneHandle = 1;
    std::vector<std::string> _pendingLoads;
    std::vector<SceneLoadedHandler> _sceneLoaded;
    std::vector<SceneLoadFailedHandler> _sceneLoadFailed;

    // Everything the world owns, by checked id (Object.h). The frame's lists name components by
    // id: a component freed while listed is skipped, and leaves the list, when the list next
    // meets it.
    ObjectTable _objects;
    Component* ComponentAt(ObjectId id) const { return static_cast<Component*>(_objects.Get(id)); }
    // Every living component, in creation order: searched, not stepped, and let go of in the
    // sweep that frees them (everything it frees was marked destroyed first).
    std::vector<Component*> _components;
    struct Listed {
        ObjectId id;
        uint64_t order;  // the component's creation order
    };
    // Started components that may have the step, in creation order: the frame walks these, not
    // every component. One whose class turns out to lack the step leaves after its first call.
    std::vector<Listed> _steppers[StepKinds];
    uint64_t _nextOrder = 1;
    std::vector<Listed> _startQueue;
    std::vector<Component*> _awakeQueue;  // during a build, which frees nothing
    int _buildDepth = 0;
    bool _shuttingDown = false;

    std::set<std::pair<uint64_t, Callback>> _failedSteps;
    std::set<std::string> _failedStages;

    std::vector<std::unique_ptr<System>> _systems;
    std::vector<System*> _stageSystems[static_cast<size_t>(Stage::Count)];  // in creation order
    std::map<std::type_index, System*> _systemIndex;
    World* _previousCurrent;
    DestructionSweep _sweep{*this};  // after the table: the objects it holds leave it
};

// Free helpers for game code.
template <class T>
T* FindObjectOfType() {
    return World::Current().FindObjectOfType<T>();
}

}  // namespace engine
