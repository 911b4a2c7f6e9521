/*
 * Enters colliders into the PhysicsSystem while they are enabled, and clones each shape by passing
 * its dimensions to the constructor and its trigger flag and centre through CopyTo.
 */
#include "engine/physics/Collider.h"

#include "engine/GameObject.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

void Collider::OnEnable() {
    World::Current().GetSystem<PhysicsSystem>().Add(*this);
}

// FindSystem may give null, so a collider can still be disabled when there is no physics system.
void Collider::OnDisable() {
    if (auto* physics = World::Current().FindSystem<PhysicsSystem>()) physics->Remove(*this);
}

std::unique_ptr<Component> BoxCollider::Clone() const {
    auto copy = std::make_unique<BoxCollider>(_size);
    CopyTo(*copy);
    return copy;
}

std::unique_ptr<Component> SphereCollider::Clone() const {
    auto copy = std::make_unique<SphereCollider>(_radius);
    CopyTo(*copy);
    return copy;
}

std::unique_ptr<Component> CapsuleCollider::Clone() const {
    auto copy = std::make_unique<CapsuleCollider>(_radius, _height, _direction);
    CopyTo(*copy);
    return copy;
}

}  // namespace engine
