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
    void OnStage(Stage stage, World& world) override;
    void OnWorldShutdown(World& /*world*/) override { _animators.clear(); }

  private:
    std::vector<Ref<Animator>> _animators;
};

}  // namespace engine
