/*
 * Drives one frame after another from a clock and owns the scenes, objects and systems a frame
 * touches. Tick measures the frame, builds queued scenes, runs due Starts and fixed steps, then
 * walks the Update and LateUpdate lists between the systems' stages and ends with the destruction
 * sweep. A component enters through Register, is woken by ActivateComponent, waits in the start
 * queue and joins the step lists in RunStarts. Those lists hold ids that are resolved again at
 * each use, because a callback may destroy what is listed.
 */
#include "engine/World.h"

#include <algorithm>

#include "engine/Log.h"

namespace engine {

namespace {
World* g_current = nullptr;
}

// Switches the object table together with the world, so that ids are looked up in the world that
// is current.
void World::MakeCurrent(World* world) {
    g_current = world;
    ObjectTable::s_current = world ? &world->_objects : nullptr;
}

// Becomes current at once and remembers the world that was, which the destructor puts back; the
// earlier world must therefore outlive this one.
World::World(Clock* clock) : _previousCurrent(g_current) {
    if (!clock) {
        _manualClock = std::make_unique<ManualClock>();
        clock = _manualClock.get();
    }
    _clock = clock;
    _startTime = _lastTime = _clock->Now();
    _dontDestroyScene = std::make_unique<Scene>();
    _dontDestroyScene->_name = "DontDestroyOnLoad";
    _dontDestroyScene->_handle = -1;
    _dontDestroyScene->_loaded = true;
    MakeCurrent(this);
}

// Systems shut down first, while the objects they point into still exist, and are freed last. The
// roots of all scenes end their lives before any scene is freed, and the lists of raw pointers and
// ids are emptied before the scenes go.
World::~World() {
    _shuttingDown = true;
    for (auto& s : _systems) {
        ErrorBoundary::GuardSystem(*s, "shutdown", [&] { s->OnWorldShutdown(*this); });
    }
    // By index: a last OnDestroy may still make an object (a manager asked for on the way out).
    for (size_t s = 0; s < _scenes.size(); ++s) {
        auto& roots = _scenes[s]->_roots;
        for (size_t i = 0; i < roots.size(); ++i) DestructionSweep::EndLife(*this, *roots[i]);
    }
    for (size_t i = 0; i < _dontDestroyScene->_roots.size(); ++i)
        DestructionSweep::EndLife(*this, *_dontDestroyScene->_roots[i]);
    _components.clear();
    for (auto& steppers : _steppers) steppers.clear();
    _startQueue.clear();
    _scenes.clear();
    _dontDestroyScene.reset();
    _systems.clear();
    MakeCurrent(_previousCurrent);
}

World& World::Current() {
    return *g_current;
}
World* World::CurrentOrNull() {
    return g_current;
}

void World::Tick() {
    MakeCurrent(this);
    double now = _clock->Now();
    double dt = std::max(0.0, now - _lastTime);
    _lastTime = now;
    // Under the default cap a two-second stall counts as 1/3 s here, while realtimeSinceStartup
    // below takes the full two seconds.
    float unscaled = static_cast<float>(std::min<double>(dt, _time.maximumDeltaTime));
    _time.unscaledDeltaTime = unscaled;
    // A held clock gives zero game time, so the fixed-step accumulator gains nothing, but Update
    // and the stages still run.
    _time.deltaTime = _time.clockHeld ? 0.0f : unscaled * _time.timeScale;
    _time.time += _time.deltaTime;
    _time.realtimeSinceStartup = static_cast<float>(now - _startTime);
    // A running average that starts at the first frame's own duration.
    if (_time.frameCount == 0 || _time.smoothDeltaTime == 0)
        _time.smoothDeltaTime = _time.deltaTime;
    else
        _time.smoothDeltaTime += (_time.deltaTime - _time.smoothDeltaTime) * 0.2f;
    ++_time.frameCount;

    _input.BeginFrame();
    // Loads come before Starts and Starts before the steps, so the enabled components of a scene
    // finished here wake, start and update within this same frame.
    FinishLoads();
    RunStarts();
    RunFixedSteps();
    StepComponents(UpdateStep, &Component::Update, Component::IdleUpdate, Callback::Update);
    RunStage(Stage::Sequences);
    RunStage(Stage::Tweens);
    RunStage(Stage::Animation);
    StepComponents(LateUpdateStep, &Component::LateUpdate, Component::IdleLateUpdate,
                   Callback::LateUpdate);
    RunStage(Stage::CameraRig);
    RunStage(Stage::Render);
    RunStage(Stage::EndOfFrame);
    _sweep.Run();
}

// Looks each component up by id, since an earlier callback may have freed it. Disabled components
// are passed over but stay listed, so they resume in their place when enabled again.
void World::StepComponents(StepKind kind, void (Component::*step)(), uint8_t idle,
                           Callback callback) {
    // Components created by a step start (and step) from the next frame; the list changes only
    // when components start, so it is walked as it stands.
    std::vector<Listed>& steppers = _steppers[kind];
    bool leaving = false;
    for (size_t i = 0; i < steppers.size(); ++i) {
        Component* c = ComponentAt(steppers[i].id);
        if (!c || (c->_idleSteps & idle)) {
            leaving = true;
            continue;
        }
        if (c->_enabledState && !c->_destroyPending) {
            ErrorBoundary::Guard(c, callback, [c, step] { (c->*step)(); });
            // The flag is read again because the call itself can set it; the component then leaves
            // in this same pass.
            leaving = leaving || (c->_idleSteps & idle);
        }
    }
    // Entries are removed only after the walk, so no index shifts under it.
    if (leaving)
        std::erase_if(steppers, [this, idle](const Listed& l) {
            Component* c = ComponentAt(l.id);
            return !c || (c->_idleSteps & idle) != 0;
        });
}

void World::AddStepper(Component* c) {
    const uint8_t idle[StepKinds] = {Component::IdleUpdate, Component::IdleLateUpdate,
                                     Component::IdleFixedUpdate};
    for (int kind = 0; kind < StepKinds; ++kind) {
        if (c->_idleSteps & idle[kind]) continue;
        // In creation order; a component that starts late (enabled late) goes in its place.
        std::vector<Listed>& steppers = _steppers[kind];
        auto at = steppers.end();
        // A newcomer with the highest order is simply appended. With orders 3, 5 and 9 listed, a
        // late 7 goes in before 9.
        if (!steppers.empty() && steppers.back().order > c->_order)
            at = std::upper_bound(steppers.begin(), steppers.end(), c->_order,
                                  [](uint64_t order, const Listed& l) { return order < l.order; });
        steppers.insert(at, {c->Id(), c->_order});
    }
}

namespace {
const char* StageName(Stage stage) {
    switch (stage) {
        case Stage::FixedStep:
            return "fixed step";
        case Stage::Sequences:
            return "sequences";
        case Stage::Tweens:
            return "tweens";
        case Stage::Animation:
            return "animation";
        case Stage::CameraRig:
            return "camera rig";
        case Stage::Render:
            return "render";
        case Stage::EndOfFrame:
            return "end of frame";
        case Stage::Count:
            break;
    }
    return "stage";
}
}  // namespace

void World::RunStage(Stage stage) {
    // Walked by index with the size read anew, since a system may call GetSystem and so append
    // another to this very list; the newcomer then still runs in this stage.
    const std::vector<System*>& systems = _stageSystems[static_cast<size_t>(stage)];
    for (size_t i = 0; i < systems.size(); ++i) {
        ErrorBoundary::GuardSystem(*systems[i], StageName(stage),
                                   [&] { systems[i]->OnStage(stage, *this); });
    }
}

void World::Join(std::unique_ptr<System> system) {
    // One bit per stage, in enum order: a mask of 36 (4 + 32) enters the system in the Tweens and
    // Render lists.
    const unsigned stages = system->Stages();
    for (size_t stage = 0; stage < static_cast<size_t>(Stage::Count); ++stage)
        if (stages & (1u << stage)) _stageSystems[stage].push_back(system.get());
    _systems.push_back(std::move(system));
}

// GetSystem and FindSystem cast to `type` unchecked, so the system must really be of that type. A
// second system under the same type takes over the lookup, while the first goes on being stepped.
void World::AddSystem(std::unique_ptr<System> system, std::type_index type) {
    _systemIndex[type] = system.get();
    Join(std::move(system));
}

// ---- scenes ---------------------------------------------------------------------------------

void World::RegisterScene(const std::string& name, SceneBuilder builder) {
    _registry[name] = std::move(builder);
}

bool World::IsSceneRegistered(const std::string& name) const {
    return _registry.count(name) > 0;
}

bool World::LoadSceneAsync(const std::string& name) {
    if (!IsSceneRegistered(name)) {
        Log::Error("Scene '" + name +
                   "' couldn't be loaded because it has not been added to the build");
        return false;
    }
    // Only the name is queued, with no check for duplicates: a name queued twice is built as two
    // scenes.
    _pendingLoads.push_back(name);
    return true;
}

// Calls no scene-loaded handlers; FinishLoads does that for queued loads. Returns null for an
// unknown name or a builder that threw.
Scene* World::LoadSceneNow(const std::string& name) {
    auto it = _registry.find(name);
    if (it == _registry.end()) {
        Log::Error("Scene '" + name + "' is not registered");
        return nullptr;
    }
    auto scene = std::make_unique<Scene>();
    scene->_name = name;
    scene->_handle = _nextSceneHandle++;
    scene->_loaded = true;
    Scene* raw = scene.get();
    _scenes.push_back(std::move(scene));
    Scene* previousActive = _activeScene;
    _activeScene = raw;  // objects the builder creates land in this scene
    BeginBuild();
    bool built = true;
    try {
        it->second(*raw);
    } catch (...) {
        ErrorBoundary::Report(nullptr, Callback::SceneBuild, name);
        built = false;
    }
    // Half a scene is no scene: what the builder made never wakes, goes at the end of the
    // frame, and nobody hears of it as loaded.
    if (!built)
        for (auto& root : raw->_roots) Destroy(root.get());
    // Needed after a throw too: a depth left above zero would keep every later component from
    // waking. The waiting Awakes run here while the new scene is still active, so roots they
    // create land in it by default.
    EndBuild();
    // Overrides any SetActiveScene made by the builder or an Awake, if a scene was active before.
    _activeScene = previousActive ? previousActive : raw;
    if (!built) {
        UnloadSceneAsync(raw);
        return nullptr;
    }
    return raw;
}

void World::FinishLoads() {
    if (_pendingLoads.empty()) return;
    std::vector<std::string> loads;
    // Taken out first, so that a load requested by a builder or handler waits for the next frame
    // instead of growing the list being walked.
    loads.swap(_pendingLoads);
    for (auto& name : loads) {
        Scene* scene = LoadSceneNow(name);
        if (!scene) {
            for (size_t i = 0; i < _sceneLoadFailed.size(); ++i) {
                try {
                    _sceneLoadFailed[i](name);
                } catch (...) {
                    ErrorBoundary::Report(nullptr, Callback::SceneLoaded, name);
                }
            }
            continue;
        }
        for (size_t i = 0; i < _sceneLoaded.size(); ++i) {
            // Each handler has its own try, so one that throws does not keep the rest from
            // hearing.
            try {
                _sceneLoaded[i](*scene, LoadSceneMode::Additive);
            } catch (...) {
                ErrorBoundary::Report(nullptr, Callback::SceneLoaded, name);
            }
        }
    }
}

void World::UnloadSceneAsync(Scene* scene) {
    // The persistent scene cannot be unloaded; any other is only marked here, so the caller's
    // pointer is still good on return.
    if (!scene || scene == _dontDestroyScene.get()) return;
    scene->_unloadPending = true;
}

Scene* World::GetSceneByName(const std::string& name) const {
    // Returns the first match in load order; the persistent scene is not in this list.
    for (auto& s : _scenes)
        if (s->_name == name) return s.get();
    return nullptr;
}

// ---- objects --------------------------------------------------------------------------------

GameObject* World::CreateObject(std::string name, Transform* parent, Scene* scene) {
    // The caller gets a plain pointer; ownership goes to the parent, the sweep or a scene's roots.
    // With a parent, the `scene` argument is ignored in favour of the parent's scene.
    auto owned = std::unique_ptr<GameObject>(new GameObject(std::move(name), *this));
    GameObject* raw = owned.get();
    _objects.Add(*raw);
    if (parent) {
        raw->_transform._parent = parent;
        raw->_scene = parent->GetGameObject().GetScene();
        raw->_activeInHierarchy = parent->GetGameObject().ActiveInHierarchy();
        raw->_destroyPending = parent->GetGameObject()._destroyPending;  // goes with its parent
        parent->_children.push_back(std::move(owned));
    } else if (_sweep.Running()) {
        _sweep.Nurse(std::move(owned), scene);
    } else {
        if (!scene) scene = &SceneForNewRoots();
        raw->_scene = scene;
        scene->_roots.push_back(std::move(owned));
    }
    return raw;
}

// The fresh scene becomes the active one, so later roots join it instead of each making another.
Scene& World::SceneForNewRoots() {
    if (!_activeScene) {
        auto fresh = std::make_unique<Scene>();
        fresh->_name = "Untitled";
        fresh->_handle = _nextSceneHandle++;
        fresh->_loaded = true;
        _activeScene = fresh.get();
        _scenes.push_back(std::move(fresh));
    }
    return *_activeScene;
}

void World::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // A whole hierarchy moves at once: passing a child takes its root and everything below along.
    Transform& root = object->GetTransform().Root();
    GameObject& rootObject = root.GetGameObject();
    Scene* from = rootObject.GetScene();
    if (from == _dontDestroyScene.get()) return;
    auto& roots = from->_roots;
    auto it =
        std::find_if(roots.begin(), roots.end(), [&](auto& p) { return p.get() == &rootObject; });
    if (it == roots.end()) return;
    // Ownership is moved out first, so the erase drops an empty pointer and not the object.
    auto owned = std::move(*it);
    roots.erase(it);
    _dontDestroyScene->_roots.push_back(std::move(owned));
    rootObject.SetSceneRecursive(_dontDestroyScene.get());
}

void World::Register(Component* c) {
    // The order is never reused within a world; it sorts the start queue and the step lists.
    c->_order = _nextOrder++;
    if (c->GetGameObject()._destroyPending) c->_destroyPending = true;  // goes with its object
    _objects.Add(*c);
    _components.push_back(c);
}

// Can be called repeatedly: the flags let Awake run once and OnEnable only after a matching
// OnDisable. `_enabled` is the setting, `_enabledState` whether OnEnable has been delivered.
void World::ActivateComponent(Component* c) {
    if (_buildDepth > 0) {
        _awakeQueue.push_back(c);
        return;
    }
    if (!c->GetGameObject().ActiveInHierarchy() || c->_destroyPending) return;
    if (!c->_awoken) {
        c->_awoken = true;
        ErrorBoundary::Guard(c, Callback::Awake, [c] { c->Awake(); });
        // Awake may have deactivated or destroyed its own object, which must then get no OnEnable.
        if (!c->GetGameObject().ActiveInHierarchy() || c->_destroyPending) return;
    }
    if (c->_enabled && !c->_enabledState) {
        c->_enabledState = true;
        ErrorBoundary::Guard(c, Callback::OnEnable, [c] { c->OnEnable(); });
    }
    // Read after OnEnable, so a component that switched itself off there is not queued.
    if (c->_enabled && !c->_started && !c->_startQueued) {
        c->_startQueued = true;
        _startQueue.push_back({c->Id(), c->_order});
    }
}

void World::DeactivateComponent(Component* c) {
    if (c->_enabledState) {
        // Cleared before the callback, so a nested call does not deliver OnDisable twice.
        c->_enabledState = false;
        ErrorBoundary::Guard(c, Callback::OnDisable, [c] { c->OnDisable(); });
    }
}

// Only the outermost build wakes anything. Each component gets Awake and OnEnable before the next
// one's Awake, and the queue is swapped out because an Awake may build another scene.
void World::EndBuild() {
    if (--_buildDepth > 0) return;
    std::vector<Component*> queue;
    queue.swap(_awakeQueue);
    for (Component* c : queue) ActivateComponent(c);
}

void World::RunStarts() {
    // Components created by a Start still start in this frame, before their first Update.
    for (int round = 0; round < 16 && !_startQueue.empty(); ++round) {
        // Swapped out so a Start can queue more for the next round; what remains after 16 rounds
        // waits for the next frame, which bounds components that keep creating others.
        std::vector<Listed> queue;
        queue.swap(_startQueue);
        std::sort(queue.begin(), queue.end(),
                  [](const Listed& a, const Listed& b) { return a.order < b.order; });
        for (const Listed& listed : queue) {
            Component* c = ComponentAt(listed.id);
            if (!c) continue;  // freed while it waited
            // Cleared even if the Start is skipped below, so that enabling the component later can
            // queue it again.
            c->_startQueued = false;
            if (c->_started || c->_destroyPending) continue;
            if (!c->_enabledState) continue;  // starts when it is first enabled
            // Set before the call, so that being enabled again inside Start does not queue a
            // second one.
            c->_started = true;
            AddStepper(c);
            ErrorBoundary::Guard(c, Callback::Start, [c] { c->Start(); });
        }
    }
}

void World::RunFixedSteps() {
    _fixedAccumulator += _time.deltaTime;
    // With the defaults, 0.333 / 0.02 truncates to 16, plus 1 makes at most 17 steps a frame.
    int maxSteps = static_cast<int>(_time.maximumDeltaTime / _time.fixedDeltaTime) + 1;
    const double epsilon = 1e-6;  // frame times that are an exact multiple of the step
    while (_fixedAccumulator + epsilon >= _time.fixedDeltaTime && maxSteps-- > 0) {
        _fixedAccumulator -= _time.fixedDeltaTime;
        // Makes Time::DeltaTime return the fixed step for the callbacks below.
        _time.inFixedStep = true;
        StepComponents(FixedUpdateStep, &Component::FixedUpdate, Component::IdleFixedUpdate,
                       Callback::FixedUpdate);
        const std::vector<System*>& systems = _stageSystems[static_cast<size_t>(Stage::FixedStep)];
        for (size_t i = 0; i < systems.size(); ++i) {
            ErrorBoundary::GuardSystem(*systems[i], "fixed step", [&] {
                systems[i]->OnFixedStep(*this, _time.fixedDeltaTime);
            });
        }
        _time.inFixedStep = false;
    }
    // The epsilon can let a step run slightly early and leave a tiny negative remainder.
    if (_fixedAccumulator < 0) _fixedAccumulator = 0;
    // Once the limit is used up, the time still owed is dropped, not carried over. At time scale 2
    // a 1/3 s frame owes 33 steps; 17 run and the rest are lost.
    if (maxSteps <= 0) _fixedAccumulator = 0;
}

void World::Destroy(GameObject* object) {
    if (object) _sweep.Request(*object);
}

void World::Destroy(Component* component) {
    if (component) _sweep.Request(*component);
}

// Reaches disabled components too, as long as they have woken and their object is active.
void World::NotifyQuit() {
    for (size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i];
        if (c->_awoken && !c->_destroyPending && c->GetGameObject().ActiveInHierarchy())
            ErrorBoundary::Guard(c, Callback::OnApplicationQuit, [c] { c->OnApplicationQuit(); });
    }
}

void World::NotifyPause(bool paused) {
    for (size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i];
        if (c->_awoken && !c->_destroyPending && c->GetGameObject().ActiveInHierarchy())
            ErrorBoundary::Guard(c, Callback::OnApplicationPause,
                                 [c, paused] { c->OnApplicationPause(paused); });
    }
}

}  // namespace engine
