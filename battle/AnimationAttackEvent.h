#pragma once
// Receives the fighters' animation events on the animated model and turns them into calls on
// the warriors: the impact of an attack, the release of a throw, the show pose and the end of
// the hit reaction.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/animation/Animator.h"

namespace Kelvarro {

class Warrior;

class AnimationAttackEvent : public engine::Component, public engine::AnimationEventReceiver {
  public:
    // Authored.
    engine::Ref<Warrior> self;
    engine::Ref<Warrior> target;

    void AttackEvent();
    void Throw();
    void Show();
    void FinishHitAnimation();

    bool OnAnimationEvent(const std::string& function) override;
    std::unique_ptr<engine::Component> Clone() const override;
};

}  // namespace Kelvarro
