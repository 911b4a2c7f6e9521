/*
 * Holds an object's state and the typed lookups over it. Components are kept by unique_ptr and
 * handed out as raw pointers, which the caller doesn't own. The lookups go by dynamic_cast, so
 * asking for a base class finds what derives from it, in order of attachment, and they pass over
 * components waiting to be destroyed. The templates of Component stand at the end because they
 * need GameObject complete.
 */
#pragma once
// An object of the world: a name, a node, an active flag, a layer and its components.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace engine {

class Scene;
class World;

class GameObject : public Object {
  public:
    // A new empty object, in the world's active scene or under `parent`.
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    ~GameObject() override;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    Transform& GetTransform() { return _transform; }
    const Transform& GetTransform() const { return _transform; }
    Scene* GetScene() const { return _scene; }

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);

    int Layer() const { return _layer; }
    void SetLayer(int layer) { _layer = layer; }

    // The raw pointer is taken before the move empties `owned`. On an active object Attach has
    // passed the component to World::ActivateComponent before this returns, so values needed by
    // then belong in the constructor arguments.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    // Gives the first match, or null. Disabled components are found too.
    template <class T>
    T* GetComponent() const {
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyPending()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyPending()) out.push_back(t);
        return out;
    }
    // Depth first, this object included; inactive objects are skipped unless asked for.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        // Nothing below an inactive object is active in the hierarchy, so the whole branch can be
        // cut here.
        if (!includeInactive && !_activeInHierarchy) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (auto& child : _transform.Children())
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    // Unlike the lookups, this includes components waiting to be destroyed; CloneTree checks for
    // them itself. Attaching a component may move the array, so don't hold iterators across it.
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

  private:
    friend class World;
    friend class DestructionSweep;
    friend class Transform;
    friend class Scene;
    friend struct CloneAccess;
    friend class Component;
    GameObject(std::string name, World& world);
    void Attach(std::unique_ptr<Component> component);
    void UpdateActiveInHierarchy(bool parentActive);
    void SetSceneRecursive(Scene* scene);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !_activeInHierarchy) return;
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyPending()) out.push_back(t);
        for (auto& child : _transform.Children()) child->CollectInChildren(out, includeInactive);
    }

    std::string _name;
    World* _world;
    // Holds the child objects, so destroying this object takes its branch with it.
    Transform _transform;
    std::vector<std::unique_ptr<Component>> _components;
    // Null at first; SetSceneRecursive sets it for the whole branch.
    Scene* _scene = nullptr;
    int _layer = 0;
    bool _activeSelf = true;
    // The object's own flag joined with its ancestors', kept so that reading it needs no walk up
    // the tree: own true under an inactive parent gives false.
    bool _activeInHierarchy = true;
};

// Relies on the pointer Attach sets, so it can't serve a component's constructor, which runs
// earlier.
template <class T>
T* Component::GetComponent() const {
    return _gameObject->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return _gameObject->GetComponentInChildren<T>(includeInactive);
}

// Deferred to the end of the frame, as the game expects.
void Destroy(GameObject* object);
void Destroy(Component* component);
void DontDestroyOnLoad(GameObject* object);
// A copy of `original` and its children, for components that can be cloned.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);

}  // namespace engine
