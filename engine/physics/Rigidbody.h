#pragma once
// A body the physics world moves (dynamic) or that follows its node (kinematic). Settings are
// plain fields read by the physics system at the next fixed step; forces and impulses queue
// until then, as they would between two physics steps.
#include <cstdint>
#include <memory>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

enum class ForceMode {
    Force,           // mass x distance / time^2, applied over the next physics step only
    Acceleration,    // like Force, ignoring mass
    Impulse,         // an instant change of momentum
    VelocityChange,  // an instant change of velocity, ignoring mass
};

// Axes that the body may not move along or turn about.
enum RigidbodyConstraints : uint32_t {
    ConstraintsNone = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

class Rigidbody : public Component {
  public:
    bool IsKinematic() const { return _isKinematic; }
    void SetKinematic(bool kinematic) { Touch(_isKinematic, kinematic); }
    bool UseGravity() const { return _useGravity; }
    void SetUseGravity(bool use) { Touch(_useGravity, use); }
    float Mass() const { return _mass; }
    void SetMass(float mass) { Touch(_mass, mass > 1e-4f ? mass : 1e-4f); }
    uint32_t Constraints() const { return _constraints; }
    void SetConstraints(uint32_t constraints) { Touch(_constraints, constraints); }
    float Drag() const { return _drag; }
    void SetDrag(float drag) { Touch(_drag, drag); }
    float AngularDrag() const { return _angularDrag; }
    void SetAngularDrag(float drag) { Touch(_angularDrag, drag); }
    // Spin faster than this (radians per second) is cut back after every step.
    float MaxAngularVelocity() const { return _maxAngularVelocity; }
    void SetMaxAngularVelocity(float v) { _maxAngularVelocity = v; }

    // Velocities as of the last physics step (or as set since).
    Vector3 Velocity() const { return _velocity; }
    void SetVelocity(Vector3 v);
    Vector3 AngularVelocity() const { return _angularVelocity; }
    void SetAngularVelocity(Vector3 w);

    // Ignored by a kinematic body, as a kinematic body answers to its node only.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Component> Clone() const override;

  private:
    friend class PhysicsSystem;
    template <class T>
    void Touch(T& field, T value) {
        if (field != value) {
            field = value;
            ++_revision;
        }
    }
    bool _isKinematic = false;
    bool _useGravity = true;
    float _mass = 1;
    uint32_t _constraints = ConstraintsNone;
    float _drag = 0;
    float _angularDrag = 0.05f;
    float _maxAngularVelocity = 7;
    uint32_t _revision = 1;

    Vector3 _velocity{}, _angularVelocity{};
    bool _velocitySet = false, _angularVelocitySet = false;
    // Queued until the next step: impulses (momentum), forces and torques for one step.
    Vector3 _pendingImpulse{}, _pendingForce{}, _pendingTorqueImpulse{}, _pendingTorque{};
};

}  // namespace engine
