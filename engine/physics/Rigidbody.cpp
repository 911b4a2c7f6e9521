/*
 * Collects what callers ask of a body until the physics world takes it up. A set velocity is
 * stored with a flag, while forces and torques add up in pending vectors, so several calls between
 * two steps combine. Enabling registers the body with the current world's PhysicsSystem, and
 * disabling takes it out again.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/physics/PhysicsSystem.h"

namespace engine {

void Rigidbody::SetVelocity(Vector3 v) {
    _velocity = v;
    _velocitySet = true;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    _angularVelocity = w;
    _angularVelocitySet = true;
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force:
            _pendingForce += force;
            break;
        case ForceMode::Acceleration:
            // The queue holds forces, so mass is multiplied in here: with mass 2, an acceleration
            // of 3 queues 6. A SetMass after this call does not rescale it.
            _pendingForce += force * _mass;
            break;
        case ForceMode::Impulse:
            _pendingImpulse += force;
            break;
        case ForceMode::VelocityChange:
            _pendingImpulse += force * _mass;
            break;
    }
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    // Torques act on the body's inertia, which the physics world knows; an acceleration-style
    // torque is therefore taken as a plain one.
    switch (mode) {
        case ForceMode::Force:
        case ForceMode::Acceleration:
            _pendingTorque += torque;
            break;
        case ForceMode::Impulse:
        case ForceMode::VelocityChange:
            _pendingTorqueImpulse += torque;
            break;
    }
}

void Rigidbody::OnEnable() {
    World::Current().GetSystem<PhysicsSystem>().Add(*this);
}

void Rigidbody::OnDisable() {
    World& world = World::Current();
    if (auto* physics = world.FindSystem<PhysicsSystem>()) physics->Remove(*this);
}

// Copies the settings only; velocities, their flags and queued forces keep their defaults, so a
// copy does not inherit motion.
std::unique_ptr<Component> Rigidbody::Clone() const {
    auto copy = std::make_unique<Rigidbody>();
    copy->_isKinematic = _isKinematic;
    copy->_useGravity = _useGravity;
    copy->_mass = _mass;
    copy->_constraints = _constraints;
    copy->_drag = _drag;
    copy->_angularDrag = _angularDrag;
    copy->_maxAngularVelocity = _maxAngularVelocity;
    return copy;
}

}  // namespace engine
