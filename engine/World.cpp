#include "engine/World.h"

#include <algorithm>

#include "engine/Log.h"

namespace engine {

namespace {
World* g_current = nullptr;
}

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
    g_current = this;
}

World::~World() {
    _shuttingDown = true;
    for (auto& s : _systems) {
        ErrorBoundary::GuardSystem(*s, "shutdown", [&] { s->OnWorldShutdown(*this); });
    }
    // By index: a last OnDestroy may still make an object (a manager asked for on the way out).
    for (size_t s = 0; s < _scenes.size(); ++s) {
        auto& roots = _scenes[s]->_roots;
        for (size_t i = 0; i < roots.size(); ++i) CallOnDestroy(*roots[i]);
    }
    for (size_t i = 0; i < _dontDestroyScene->_roots.size(); ++i)
        CallOnDestroy(*_dontDestroyScene->_roots[i]);
    _components.clear();
    for (auto& steppers : _steppers) steppers.clear();
    _startQueue.clear();
    _scenes.clear();
    _dontDestroyScene.reset();
    _systems.clear();
    g_current = _previousCurrent;
}

World& World::Current() {
    return *g_current;
}
World* World::CurrentOrNull() {
    return g_current;
}

void World::Tick() {
    g_current = this;
    double now = _clock->Now();
    double dt = std::max(0.0, now - _lastTime);
    _lastTime = now;
    float unscaled = static_cast<float>(std::min<double>(dt, _time.maximumDeltaTime));
    _time.unscaledDeltaTime = unscaled;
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
    RunDestruction();
}

void World::StepComponents(StepKind kind, void (Component::*step)(), uint8_t idle,
                           Callback callback) {
    // Components created by a step start (and step) from the next frame; the list changes only
    // when components start, so it is walked as it stands.
    std::vector<Component*>& steppers = _steppers[kind];
    bool idleFound = false;
    for (size_t i = 0; i < steppers.size(); ++i) {
        Component* c = steppers[i];
        if (c->_idleSteps & idle) continue;
        if (c->_enabledState && !c->_destroyPending) {
            ErrorBoundary::Guard(c, callback, [c, step] { (c->*step)(); });
            idleFound = idleFound || (c->_idleSteps & idle);
        }
    }
    if (idleFound)
        std::erase_if(steppers, [idle](Component* c) { return (c->_idleSteps & idle) != 0; });
}

void World::AddStepper(Component* c) {
    const uint8_t idle[StepKinds] = {Component::IdleUpdate, Component::IdleLateUpdate,
                                     Component::IdleFixedUpdate};
    for (int kind = 0; kind < StepKinds; ++kind) {
        if (c->_idleSteps & idle[kind]) continue;
        // In creation order; a component that starts late (enabled late) goes in its place.
        std::vector<Component*>& steppers = _steppers[kind];
        auto at = steppers.end();
        if (!steppers.empty() && steppers.back()->_order > c->_order)
            at = std::upper_bound(steppers.begin(), steppers.end(), c,
                                  [](Component* a, Component* b) { return a->_order < b->_order; });
        steppers.insert(at, c);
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
    const std::vector<System*>& systems = _stageSystems[static_cast<size_t>(stage)];
    for (size_t i = 0; i < systems.size(); ++i) {
        ErrorBoundary::GuardSystem(*systems[i], StageName(stage),
                                   [&] { systems[i]->OnStage(stage, *this); });
    }
}

void World::Join(std::unique_ptr<System> system) {
    const unsigned stages = system->Stages();
    for (size_t stage = 0; stage < static_cast<size_t>(Stage::Count); ++stage)
        if (stages & (1u << stage)) _stageSystems[stage].push_back(system.get());
    _systems.push_back(std::move(system));
}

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

std::vector<std::string> World::RegisteredSceneNames() const {
    std::vector<std::string> out;
    for (auto& [name, _] : _registry) out.push_back(name);
    return out;
}

bool World::LoadSceneAsync(const std::string& name) {
    if (!IsSceneRegistered(name)) {
        Log::Error("Scene '" + name +
                   "' couldn't be loaded because it has not been added to the build");
        return false;
    }
    _pendingLoads.push_back(name);
    return true;
}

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
    EndBuild();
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
            try {
                _sceneLoaded[i](*scene, LoadSceneMode::Additive);
            } catch (...) {
                ErrorBoundary::Report(nullptr, Callback::SceneLoaded, name);
            }
        }
    }
}

void World::UnloadSceneAsync(Scene* scene) {
    if (!scene || scene == _dontDestroyScene.get()) return;
    scene->_unloadPending = true;
}

Scene* World::GetSceneByName(const std::string& name) const {
    for (auto& s : _scenes)
        if (s->_name == name) return s.get();
    return nullptr;
}

// ---- objects --------------------------------------------------------------------------------

GameObject* World::CreateObject(std::string name, Transform* parent, Scene* scene) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(std::move(name), *this));
    GameObject* raw = owned.get();
    if (parent) {
        raw->_transform._parent = parent;
        raw->_scene = parent->GetGameObject().GetScene();
        raw->_activeInHierarchy = parent->GetGameObject().ActiveInHierarchy();
        raw->_destroyPending = parent->GetGameObject()._destroyPending;  // goes with its parent
        parent->_children.push_back(std::move(owned));
    } else {
        if (!scene) scene = _activeScene;
        if (!scene) {
            auto fresh = std::make_unique<Scene>();
            fresh->_name = "Untitled";
            fresh->_handle = _nextSceneHandle++;
            fresh->_loaded = true;
            scene = fresh.get();
            _scenes.push_back(std::move(fresh));
            _activeScene = scene;
        }
        raw->_scene = scene;
        scene->_roots.push_back(std::move(owned));
    }
    return raw;
}

void World::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    Transform& root = object->GetTransform().Root();
    GameObject& rootObject = root.GetGameObject();
    Scene* from = rootObject.GetScene();
    if (from == _dontDestroyScene.get()) return;
    auto& roots = from->_roots;
    auto it =
        std::find_if(roots.begin(), roots.end(), [&](auto& p) { return p.get() == &rootObject; });
    if (it == roots.end()) return;
    auto owned = std::move(*it);
    roots.erase(it);
    _dontDestroyScene->_roots.push_back(std::move(owned));
    rootObject.SetSceneRecursive(_dontDestroyScene.get());
}

void World::Register(Component* c) {
    c->_order = _nextOrder++;
    if (c->GetGameObject()._destroyPending) c->_destroyPending = true;  // goes with its object
    _components.push_back(c);
}

void World::ActivateComponent(Component* c) {
    if (_buildDepth > 0) {
        _awakeQueue.push_back(c);
        return;
    }
    if (!c->GetGameObject().ActiveInHierarchy() || c->_destroyPending) return;
    if (!c->_awoken) {
        c->_awoken = true;
        ErrorBoundary::Guard(c, Callback::Awake, [c] { c->Awake(); });
        if (!c->GetGameObject().ActiveInHierarchy() || c->_destroyPending) return;
    }
    if (c->_enabled && !c->_enabledState) {
        c->_enabledState = true;
        ErrorBoundary::Guard(c, Callback::OnEnable, [c] { c->OnEnable(); });
    }
    if (c->_enabled && !c->_started && !c->_startQueued) {
        c->_startQueued = true;
        _startQueue.push_back(c);
    }
}

void World::DeactivateComponent(Component* c) {
    if (c->_enabledState) {
        c->_enabledState = false;
        ErrorBoundary::Guard(c, Callback::OnDisable, [c] { c->OnDisable(); });
    }
}

void World::EndBuild() {
    if (--_buildDepth > 0) return;
    std::vector<Component*> queue;
    queue.swap(_awakeQueue);
    for (Component* c : queue) ActivateComponent(c);
}

void World::RunStarts() {
    // Components created by a Start still start in this frame, before their first Update.
    for (int round = 0; round < 16 && !_startQueue.empty(); ++round) {
        std::vector<Component*> queue;
        queue.swap(_startQueue);
        std::sort(queue.begin(), queue.end(),
                  [](Component* a, Component* b) { return a->_order < b->_order; });
        for (Component* c : queue) {
            c->_startQueued = false;
            if (c->_started || c->_destroyPending) continue;
            if (!c->_enabledState) continue;  // starts when it is first enabled
            c->_started = true;
            AddStepper(c);
            ErrorBoundary::Guard(c, Callback::Start, [c] { c->Start(); });
        }
    }
}

void World::RunFixedSteps() {
    _fixedAccumulator += _time.deltaTime;
    int maxSteps = static_cast<int>(_time.maximumDeltaTime / _time.fixedDeltaTime) + 1;
    const double epsilon = 1e-6;  // frame times that are an exact multiple of the step
    while (_fixedAccumulator + epsilon >= _time.fixedDeltaTime && maxSteps-- > 0) {
        _fixedAccumulator -= _time.fixedDeltaTime;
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
    if (_fixedAccumulator < 0) _fixedAccumulator = 0;
    if (maxSteps <= 0) _fixedAccumulator = 0;
}

namespace {
void MarkPending(GameObject& o) {
    struct Access : Object {
        static void Mark(Object& x) { static_cast<Access&>(x)._destroyPending = true; }
    };
    Access::Mark(o);
    for (auto& c : o.Components()) Access::Mark(*c);
    for (auto& child : o.GetTransform().Children()) MarkPending(*child);
}
}  // namespace

void World::Destroy(GameObject* object) {
    if (!object) return;
    // Already going with a destroyed ancestor still counts as asked for, in case it is moved out.
    if (object->_destroyPending && (_inDestruction || IsDestroyRequested(*object))) return;
    MarkPending(*object);
    _destroyObjects.push_back(object);
}

void World::Destroy(Component* component) {
    if (!component) return;
    if (component->_destroyPending && (_inDestruction || IsDestroyRequested(*component))) return;
    component->_destroyPending = true;
    _destroyComponents.push_back(component);
}

bool World::IsDestroyRequested(const GameObject& object) const {
    return std::find(_destroyObjects.begin(), _destroyObjects.end(), &object) !=
           _destroyObjects.end();
}

bool World::IsDestroyRequested(const Component& component) const {
    return std::find(_destroyComponents.begin(), _destroyComponents.end(), &component) !=
           _destroyComponents.end();
}

void World::OnReparented(GameObject& object) {
    bool doomedAbove = false;
    for (Transform* p = object._transform._parent; p && !doomedAbove; p = p->_parent)
        doomedAbove = p->GetGameObject()._destroyPending;
    // While the frame's destruction runs, the lists of what was asked for are being consumed:
    // only follow a move under a doomed object then.
    if (_inDestruction && !doomedAbove) return;
    RefreshPending(object, doomedAbove);
}

void World::RefreshPending(GameObject& object, bool doomedAbove) {
    if (!doomedAbove && !object._destroyPending) return;
    bool doomed = doomedAbove || IsDestroyRequested(object);
    if (object._destroyPending == doomed) return;
    object._destroyPending = doomed;
    for (auto& c : object._components) c->_destroyPending = doomed || IsDestroyRequested(*c);
    for (auto& child : object._transform._children) RefreshPending(*child, doomed);
}

void World::CallOnDestroy(GameObject& object) {
    for (size_t i = 0; i < object._components.size(); ++i) {
        Component* c = object._components[i].get();
        if (c->_enabledState) {
            c->_enabledState = false;
            ErrorBoundary::Guard(c, Callback::OnDisable, [c] { c->OnDisable(); });
        }
        if (c->_awoken) {
            c->_awoken = false;
            ErrorBoundary::Guard(c, Callback::OnDestroy, [c] { c->OnDestroy(); });
        }
    }
    for (size_t i = 0; i < object._transform._children.size(); ++i)
        CallOnDestroy(*object._transform._children[i]);
}

std::unique_ptr<GameObject>* World::FindOwner(GameObject* object) {
    auto& sib =
        object->_transform._parent ? object->_transform._parent->_children : object->_scene->_roots;
    for (auto& p : sib)
        if (p.get() == object) return &p;
    return nullptr;
}

void World::Compact() {
    _components.erase(std::remove_if(_components.begin(), _components.end(),
                                     [](Component* c) { return c->_destroyPending; }),
                      _components.end());
    for (auto& steppers : _steppers)
        std::erase_if(steppers, [](Component* c) { return c->_destroyPending; });
    _startQueue.erase(std::remove_if(_startQueue.begin(), _startQueue.end(),
                                     [](Component* c) { return c->_destroyPending; }),
                      _startQueue.end());
}

void World::RunDestruction() {
    // Scenes whose unload was asked for lose their remaining roots now.
    for (auto& scene : _scenes)
        if (scene->_unloadPending)
            for (auto& root : scene->_roots) Destroy(root.get());

    if (_destroyObjects.empty() && _destroyComponents.empty()) {
        bool anyUnload =
            std::any_of(_scenes.begin(), _scenes.end(), [](auto& s) { return s->_unloadPending; });
        if (!anyUnload) return;
    }
    _inDestruction = true;
    std::vector<GameObject*> doomed;
    std::vector<Component*> doomedComponents;
    // OnDestroy may destroy more; keep going until nothing new is asked for.
    while (!_destroyObjects.empty() || !_destroyComponents.empty()) {
        std::vector<GameObject*> objects;
        objects.swap(_destroyObjects);
        for (GameObject* o : objects) {
            bool ancestorDoomed = false;
            for (Transform* p = o->_transform._parent; p; p = p->_parent)
                if (p->GetGameObject()._destroyPending) ancestorDoomed = true;
            if (ancestorDoomed) continue;  // goes with its ancestor
            CallOnDestroy(*o);
            doomed.push_back(o);
        }
        std::vector<Component*> comps;
        comps.swap(_destroyComponents);
        for (Component* c : comps) {
            if (c->GetGameObject()._destroyPending) continue;
            if (c->_enabledState) {
                c->_enabledState = false;
                ErrorBoundary::Guard(c, Callback::OnDisable, [c] { c->OnDisable(); });
            }
            if (c->_awoken) {
                c->_awoken = false;
                ErrorBoundary::Guard(c, Callback::OnDestroy, [c] { c->OnDestroy(); });
            }
            doomedComponents.push_back(c);
        }
    }
    Compact();
    for (Component* c : doomedComponents) {
        auto& list = c->GetGameObject()._components;
        list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; }),
                   list.end());
    }
    // Deleting an object deletes its subtree; an object listed twice is deleted once.
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    doomed.erase(std::remove_if(doomed.begin(), doomed.end(),
                                [](GameObject* o) {
                                    for (Transform* p = o->_transform._parent; p; p = p->_parent)
                                        if (p->GetGameObject()._destroyPending) return true;
                                    return false;
                                }),
                 doomed.end());
    for (GameObject* o : doomed) {
        if (auto* owner = FindOwner(o)) {
            std::unique_ptr<GameObject> gone = std::move(*owner);
            auto& sib =
                o->_transform._parent ? o->_transform._parent->_children : o->_scene->_roots;
            sib.erase(std::remove(sib.begin(), sib.end(), nullptr), sib.end());
        }
    }
    for (size_t i = 0; i < _scenes.size();) {
        if (_scenes[i]->_unloadPending) {
            Scene* gone = _scenes[i].get();
            _scenes.erase(_scenes.begin() + i);
            if (_activeScene == gone)
                _activeScene = _scenes.empty() ? nullptr : _scenes.front().get();
        } else {
            ++i;
        }
    }
    _inDestruction = false;
}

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
