#pragma once
// The world's end-of-frame destruction: what Destroy asked for during the frame, and the
// scenes whose unload was asked for, are told they go (OnDisable, OnDestroy) and then freed.
//
// While the sweep runs, the hierarchy it is taking apart does not change under it: an object
// made at the root by an OnDestroy waits in a scene of its own, outside every loaded scene, and
// is adopted by the scene it was made for (or the active one, if that scene went) once the
// sweep is done.
#include <memory>
#include <utility>
#include <vector>

#include "engine/Scene.h"

namespace engine {

class Component;
class GameObject;
class World;

class DestructionSweep {
  public:
    explicit DestructionSweep(World& world);
    ~DestructionSweep();
    DestructionSweep(const DestructionSweep&) = delete;
    DestructionSweep& operator=(const DestructionSweep&) = delete;

    void Request(GameObject& object);
    void Request(Component& component);
    bool Running() const { return _running; }
    // A root object made while the sweep runs waits here; `intended` is the scene it was made
    // for (null: the active one).
    void Nurse(std::unique_ptr<GameObject> root, Scene* intended);
    // Keeps what is asked for in step with the hierarchy as it stands: an object moved out from
    // under a destroyed one is spared, one moved under it goes with it.
    void OnReparented(GameObject& object);
    // The frame's destruction.
    void Run();

    // The one way a component's life ends: OnDisable if it was enabled, OnDestroy if it woke.
    static void EndLife(World& world, Component& component);
    // Every component of the object and of its subtree, children after their parent.
    static void EndLife(World& world, GameObject& object);

  private:
    // The object, its components and its subtree are destroyed as of now.
    static void MarkPending(GameObject& object);
    bool IsRequested(const GameObject& object) const;
    bool IsRequested(const Component& component) const;
    void RefreshPending(GameObject& object, bool doomedAbove);
    void Free(std::vector<GameObject*>& objects, std::vector<Component*>& components);
    void Adopt();

    World& _world;
    std::vector<GameObject*> _objects;
    std::vector<Component*> _components;
    bool _running = false;
    Scene _nursery;
    std::vector<std::pair<GameObject*, Scene*>> _intended;
};

}  // namespace engine
