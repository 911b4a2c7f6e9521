/*
 * Holds an object's local placement and its links to parent and children. World placement is not
 * stored: a change to a local value shows in the whole subtree at the next read, and each world
 * read costs a walk up to the root.
 */
#pragma once
// The node of a GameObject: its place in the hierarchy and its placement in space.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace engine {

class GameObject;

// The parent owns its children through _children; _owner and _parent are plain pointers back and
// own nothing.
class Transform {
  public:
    explicit Transform(GameObject& owner) : _owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& GetGameObject() const { return *_owner; }

    Transform* Parent() const { return _parent; }
    // Re-parents; with worldPositionStays the world placement is kept, otherwise the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const { return static_cast<int>(_children.size()); }
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    // SetSiblingIndex clamps this to the last place.
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    // A direct child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& other) const;
    Transform& Root();

    Vector3 LocalPosition() const { return _localPosition; }
    void SetLocalPosition(Vector3 p) { _localPosition = p; }
    Quaternion LocalRotation() const { return _localRotation; }
    // Normalized so that rounding from many small Rotate calls does not build up in the stored
    // rotation.
    void SetLocalRotation(Quaternion q) { _localRotation = q.Normalized(); }
    Vector3 LocalEulerAngles() const { return _localRotation.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { _localRotation = Quaternion::Euler(e); }
    Vector3 LocalScale() const { return _localScale; }
    void SetLocalScale(Vector3 s) { _localScale = s; }

    Vector3 Position() const;
    void SetPosition(Vector3 p);
    Quaternion Rotation() const;
    void SetRotation(Quaternion q);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    Vector3 LossyScale() const;

    Matrix4 LocalToWorldMatrix() const;
    Matrix4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }
    Vector3 TransformPoint(Vector3 p) const { return LocalToWorldMatrix().MultiplyPoint(p); }
    Vector3 InverseTransformPoint(Vector3 p) const { return WorldToLocalMatrix().MultiplyPoint(p); }
    // Uses rotation alone, so unlike TransformPoint the result does not depend on scale or
    // position.
    Vector3 TransformDirection(Vector3 d) const { return Rotation() * d; }

    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }

    // Moves along the parent's axes, not the object's own, as delta goes straight into the local
    // position.
    void Translate(Vector3 delta) { _localPosition += delta; }
    // Multiplied on the right, so the turn is about the object's own current axes.
    void Rotate(Vector3 eulerDegrees) {
        SetLocalRotation(_localRotation * Quaternion::Euler(eulerDegrees));
    }
    void LookAt(Vector3 worldTarget, Vector3 up = Vector3::Up());

    // Children in sibling order; the vector owns them.
    const std::vector<std::unique_ptr<GameObject>>& Children() const { return _children; }

  private:
    friend class GameObject;
    // World links a new child by setting _parent and _children itself, without SetParent.
    friend class World;
    friend class DestructionSweep;
    GameObject* _owner;
    // Null for a root, whose local values are then its world values.
    Transform* _parent = nullptr;
    std::vector<std::unique_ptr<GameObject>> _children;
    Vector3 _localPosition{};
    Quaternion _localRotation{};
    Vector3 _localScale{1, 1, 1};
};

}  // namespace engine
