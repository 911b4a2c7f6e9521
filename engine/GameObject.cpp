/*
 * Builds, switches and copies the objects of a world's tree. An object owns its components and,
 * through its transform, its children; the world is told when a component is attached or has to be
 * switched on or off. A change of the active flag runs down the tree and stops at objects whose
 * combined state stays the same. Copying goes top down: an object gets its pose, its flag and its
 * components before its children are made.
 */
#include "engine/GameObject.h"

#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/World.h"

namespace engine {

GameObject::GameObject(std::string name, World& world)
    : _name(std::move(name)), _world(&world), _transform(*this) {}

GameObject::~GameObject() {
    // Children first, so that each object's destructor sees a living parent.
    _transform._children.clear();
    // Both lists are emptied by hand because members would otherwise go in reverse order of
    // declaration, components before children.
    _components.clear();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    return World::Current().CreateObject(std::move(name), parent);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    // The owner is set and the component stored before the world hears of it, since activation can
    // run OnEnable, which may ask for its object.
    c->_gameObject = this;
    _components.push_back(std::move(component));
    _world->Register(c);
    if (_activeInHierarchy) _world->ActivateComponent(c);
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    Transform* parent = _transform.Parent();
    // A root counts as having an active parent. Under an inactive parent, switching on changes
    // _activeSelf alone: true && false is still false, so no component is told.
    UpdateActiveInHierarchy(parent ? parent->GetGameObject().ActiveInHierarchy() : true);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    bool now = _activeSelf && parentActive;
    if (now == _activeInHierarchy) return;
    // Stored before the callbacks, so that code they run, such as Attach, goes by the new state.
    _activeInHierarchy = now;
    // Index loops: a component's OnEnable may add components or children.
    for (size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i].get();
        if (c->IsDestroyPending()) continue;
        if (now)
            _world->ActivateComponent(c);
        else
            _world->DeactivateComponent(c);
    }
    for (size_t i = 0; i < _transform._children.size(); ++i)
        _transform._children[i]->UpdateActiveInHierarchy(now);
}

void GameObject::SetSceneRecursive(Scene* scene) {
    _scene = scene;
    for (auto& child : _transform._children) child->SetSceneRecursive(scene);
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    out.reserve(_roots.size());
    for (auto& r : _roots)
        if (!r->IsDestroyPending()) out.push_back(r.get());
    return out;
}

void Destroy(GameObject* object) {
    World::Current().Destroy(object);
}
void Destroy(Component* component) {
    World::Current().Destroy(component);
}
void DontDestroyOnLoad(GameObject* object) {
    World::Current().DontDestroyOnLoad(object);
}

// GameObject names this struct as a friend, which lets CloneTree, hidden in the unnamed namespace,
// reach the private Attach.
struct CloneAccess {
    static void Attach(GameObject& o, std::unique_ptr<Component> c);
};
namespace {
GameObject* CloneTree(const GameObject& from, Transform* parent, World& world, bool top) {
    GameObject* copy = world.CreateObject(from.Name() + (top ? "(Clone)" : ""), parent);
    copy->SetLayer(from.Layer());
    auto& t = copy->GetTransform();
    t.SetLocalPosition(from.GetTransform().LocalPosition());
    t.SetLocalRotation(from.GetTransform().LocalRotation());
    t.SetLocalScale(from.GetTransform().LocalScale());
    if (top && !parent) {
        // A copy made without a parent stands where the original stands in the world.
        t.SetPosition(from.GetTransform().Position());
        t.SetRotation(from.GetTransform().Rotation());
    }
    // Switched off before the components arrive, so Attach finds an inactive object and doesn't
    // activate them.
    if (!from.ActiveSelf()) copy->SetActive(false);
    for (auto& c : from.Components()) {
        if (c->IsDestroyPending()) continue;
        auto cloned = c->Clone();
        if (!cloned) {
            Log::Error("Instantiate: a component of '" + from.Name() + "' cannot be copied");
            continue;
        }
        // Set before Attach, which may activate the copy at once.
        cloned->SetEnabled(c->Enabled());
        CloneAccess::Attach(*copy, std::move(cloned));
    }
    for (auto& child : from.GetTransform().Children())
        CloneTree(*child, &copy->GetTransform(), world, false);
    return copy;
}
}  // namespace

void CloneAccess::Attach(GameObject& o, std::unique_ptr<Component> c) {
    o.Attach(std::move(c));
}

GameObject* Instantiate(const GameObject& original, Transform* parent) {
    World& world = World::Current();
    world.BeginBuild();
    GameObject* copy = CloneTree(original, parent, world, true);
    world.EndBuild();
    return copy;
}

}  // namespace engine
