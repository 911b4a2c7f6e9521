#pragma once
// Steps the enabled animators on active objects in the animation stage, in the order they
// were enabled.
#include <vector>

#include "engine/Object.h"
#include "engine/World.h"

namespace engine {

class Animator;

class AnimationSystem : public System {
  public:
    void Add(Animator* animator);
    void Remove(Animator* animator);
    unsigned Stages() const override { return StageBit(Stage::Animation); }
    void OnStage(Stage stage, World& world) override;
    void OnWorldShutdown(World& /*world*/) override {
        _animators.clear();
        _snapshot.clear();
    }

  private:
    std::vector<Ref<Animator>> _animators;
    std::vector<Ref<Animator>> _snapshot;  // this frame's, while stepping
};

}  // namespace engine
