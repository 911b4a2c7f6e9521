#include "engine/DestructionSweep.h"

#include <algorithm>

#include "engine/ErrorBoundary.h"
#include "engine/GameObject.h"
#include "engine/World.h"

namespace engine {

namespace {
bool AncestorDoomed(const GameObject& object) {
    for (const Transform* p = object.GetTransform().Parent(); p; p = p->Parent())
        if (p->GetGameObject().IsDestroyPending()) return true;
    return false;
}
}  // namespace

DestructionSweep::DestructionSweep(World& world) : _world(world) {
    _nursery._name = "(made while objects were being destroyed)";
    _nursery._loaded = true;
}

DestructionSweep::~DestructionSweep() = default;

void DestructionSweep::MarkPending(GameObject& object) {
    object._destroyPending = true;
    for (auto& c : object._components) c->_destroyPending = true;
    for (auto& child : object._transform._children) MarkPending(*child);
}

void DestructionSweep::Request(GameObject& object) {
    // Already going with a destroyed ancestor still counts as asked for, in case it is moved out.
    if (object._destroyPending && (_running || IsRequested(object))) return;
    MarkPending(object);
    _objects.push_back(&object);
}

void DestructionSweep::Request(Component& component) {
    if (component._destroyPending && (_running || IsRequested(component))) return;
    component._destroyPending = true;
    _components.push_back(&component);
}

bool DestructionSweep::IsRequested(const GameObject& object) const {
    return std::find(_objects.begin(), _objects.end(), &object) != _objects.end();
}

bool DestructionSweep::IsRequested(const Component& component) const {
    return std::find(_components.begin(), _components.end(), &component) != _components.end();
}

void DestructionSweep::Nurse(std::unique_ptr<GameObject> root, Scene* intended) {
    root->_scene = &_nursery;
    _intended.emplace_back(root.get(), intended);
    _nursery._roots.push_back(std::move(root));
}

void DestructionSweep::OnReparented(GameObject& object) {
    bool doomedAbove = AncestorDoomed(object);
    // While the sweep runs, the lists of what was asked for are being consumed: only follow a
    // move under a doomed object then.
    if (_running && !doomedAbove) return;
    RefreshPending(object, doomedAbove);
}

void DestructionSweep::RefreshPending(GameObject& object, bool doomedAbove) {
    if (!doomedAbove && !object._destroyPending) return;
    bool doomed = doomedAbove || IsRequested(object);
    if (object._destroyPending == doomed) return;
    object._destroyPending = doomed;
    for (auto& c : object._components) c->_destroyPending = doomed || IsRequested(*c);
    for (auto& child : object._transform._children) RefreshPending(*child, doomed);
}

void DestructionSweep::EndLife(World& world, Component& component) {
    world.DeactivateComponent(&component);
    if (component._awoken) {
        component._awoken = false;
        Component* c = &component;
        ErrorBoundary::Guard(c, Callback::OnDestroy, [c] { c->OnDestroy(); });
    }
}

void DestructionSweep::EndLife(World& world, GameObject& object) {
    // By index: an OnDestroy may add components or children.
    for (size_t i = 0; i < object._components.size(); ++i) EndLife(world, *object._components[i]);
    for (size_t i = 0; i < object._transform._children.size(); ++i)
        EndLife(world, *object._transform._children[i]);
}

void DestructionSweep::Run() {
    // Scenes whose unload was asked for lose their remaining roots now; one asked for during
    // the sweep waits for the next frame.
    std::vector<Scene*> unloading;
    for (auto& scene : _world._scenes)
        if (scene->_unloadPending) {
            unloading.push_back(scene.get());
            for (auto& root : scene->_roots) Request(*root);
        }
    if (_objects.empty() && _components.empty() && unloading.empty()) return;

    _running = true;
    std::vector<GameObject*> doomed;
    std::vector<Component*> doomedComponents;
    // OnDestroy may destroy more; keep going until nothing new is asked for.
    while (!_objects.empty() || !_components.empty()) {
        std::vector<GameObject*> objects;
        objects.swap(_objects);
        for (GameObject* o : objects) {
            if (AncestorDoomed(*o)) continue;  // goes with its ancestor
            EndLife(_world, *o);
            doomed.push_back(o);
        }
        std::vector<Component*> components;
        components.swap(_components);
        for (Component* c : components) {
            if (c->GetGameObject()._destroyPending) continue;
            EndLife(_world, *c);
            doomedComponents.push_back(c);
        }
    }
    Free(doomed, doomedComponents);

    for (auto& [root, scene] : _intended)
        if (std::find(unloading.begin(), unloading.end(), scene) != unloading.end())
            scene = nullptr;
    auto& scenes = _world._scenes;
    for (Scene* gone : unloading) {
        scenes.erase(std::find_if(scenes.begin(), scenes.end(),
                                  [gone](auto& s) { return s.get() == gone; }));
        if (_world._activeScene == gone)
            _world._activeScene = scenes.empty() ? nullptr : scenes.front().get();
    }
    _running = false;
    Adopt();
}

void DestructionSweep::Free(std::vector<GameObject*>& objects,
                            std::vector<Component*>& components) {
    // The registry lets go of what goes now; the per-frame lists as they next meet the ids of
    // what was freed, which no longer resolve.
    std::erase_if(_world._components, [](Component* c) { return c->_destroyPending; });
    for (Component* c : components) {
        auto& list = c->GetGameObject()._components;
        list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; }),
                   list.end());
    }
    // Deleting an object deletes its subtree; an object listed twice is deleted once.
    std::sort(objects.begin(), objects.end());
    objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
    std::erase_if(objects, [](GameObject* o) { return AncestorDoomed(*o); });
    for (GameObject* o : objects) {
        auto& siblings =
            o->_transform._parent ? o->_transform._parent->_children : o->_scene->_roots;
        auto it =
            std::find_if(siblings.begin(), siblings.end(), [o](auto& p) { return p.get() == o; });
        if (it != siblings.end()) siblings.erase(it);
    }
}

void DestructionSweep::Adopt() {
    std::vector<std::unique_ptr<GameObject>> roots;
    roots.swap(_nursery._roots);
    for (auto& root : roots) {
        Scene* scene = nullptr;
        for (auto& [made, intended] : _intended)
            if (made == root.get()) scene = intended;
        if (!scene) scene = &_world.SceneForNewRoots();
        root->SetSceneRecursive(scene);
        scene->_roots.push_back(std::move(root));
    }
    _intended.clear();
}

}  // namespace engine
