#pragma once
// The shape of an object for physics. A solid collider joins the Rigidbody on its own object
// (or stands still without one); a trigger collider pushes nothing and reports the colliders
// that start to touch it through Component::OnTriggerEnter, on the enabled components of both
// objects. As with any engine, a contact needs a Rigidbody on at least one of the two objects.
// Disabling a collider (or its object) takes it out of the physics world.
#include <memory>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Rigidbody;

enum class ColliderShape { Box, Sphere, Capsule };

class Collider : public Component {
  public:
    virtual ColliderShape Shape() const = 0;

    bool IsTrigger() const { return _isTrigger; }
    void SetTrigger(bool trigger) { Touch(_isTrigger, trigger); }
    // Offset of the shape in the object's local space.
    Vector3 Center() const { return _center; }
    void SetCenter(Vector3 c) { Touch(_center, c); }

    void OnEnable() override;
    void OnDisable() override;

  protected:
    template <class T>
    void Touch(T& field, T value) {
        if (field != value) {
            field = value;
            ++_revision;
        }
    }
    void CopyTo(Collider& other) const {
        other._isTrigger = _isTrigger;
        other._center = _center;
    }

  private:
    friend class PhysicsSystem;
    bool _isTrigger = false;
    Vector3 _center{};

  protected:
    uint32_t _revision = 1;
};

class BoxCollider : public Collider {
  public:
    BoxCollider() = default;
    explicit BoxCollider(Vector3 size, Vector3 center = {}) : _size(size) { SetCenter(center); }
    ColliderShape Shape() const override { return ColliderShape::Box; }
    Vector3 Size() const { return _size; }
    void SetSize(Vector3 s) { Touch(_size, s); }
    std::unique_ptr<Component> Clone() const override;

  private:
    Vector3 _size{1, 1, 1};
};

class SphereCollider : public Collider {
  public:
    SphereCollider() = default;
    explicit SphereCollider(float radius, Vector3 center = {}) : _radius(radius) {
        SetCenter(center);
    }
    ColliderShape Shape() const override { return ColliderShape::Sphere; }
    float Radius() const { return _radius; }
    void SetRadius(float r) { Touch(_radius, r); }
    std::unique_ptr<Component> Clone() const override;

  private:
    float _radius = 0.5f;
};

// Height is the whole length, caps included; direction 0, 1, 2 is the x, y or z axis.
class CapsuleCollider : public Collider {
  public:
    CapsuleCollider() = default;
    CapsuleCollider(float radius, float height, int direction = 1, Vector3 center = {})
        : _radius(radius), _height(height), _direction(direction) {
        SetCenter(center);
    }
    ColliderShape Shape() const override { return ColliderShape::Capsule; }
    float Radius() const { return _radius; }
    void SetRadius(float r) { Touch(_radius, r); }
    float Height() const { return _height; }
    void SetHeight(float h) { Touch(_height, h); }
    int Direction() const { return _direction; }
    void SetDirection(int d) { Touch(_direction, d); }
    std::unique_ptr<Component> Clone() const override;

  private:
    float _radius = 0.5f;
    float _height = 2;
    int _direction = 1;
};

}  // namespace engine
