#pragma once
// The physics world: fixed steps of the world's fixed time (0.02 s), kinematic bodies that
// follow their nodes, dynamic bodies that move their nodes, and trigger-enter events found by
// comparing, step by step, which colliders touch each trigger.
#include <memory>

#include "engine/Math.h"
#include "engine/World.h"

namespace engine {

class Collider;
class Rigidbody;

class PhysicsSystem : public System {
  public:
    PhysicsSystem();
    ~PhysicsSystem() override;

    static constexpr Vector3 DefaultGravity() { return {0, -9.81f, 0}; }
    Vector3 Gravity() const;
    void SetGravity(Vector3 g);

    unsigned Stages() const override { return StageBit(Stage::FixedStep); }
    void OnFixedStep(World& world, float dt) override;
    void OnWorldShutdown(World& world) override;

    // Objects in the physics world: bodies, standalone colliders and triggers.
    int ObjectCount() const;
    int StepCount() const;

    // The components call these from OnEnable and OnDisable.
    void Add(Rigidbody& body);
    void Remove(Rigidbody& body);
    void Add(Collider& collider);
    void Remove(Collider& collider);

  private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine
