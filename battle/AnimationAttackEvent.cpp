/*
 * Turns event names sent by the animated model into method calls. OnAnimationEvent compares the
 * name as text and calls the matching method, which checks its own references first, so an
 * unassigned warrior makes that step a no-op.
 */
#include "battle/AnimationAttackEvent.h"

#include "battle/Fighter.h"
#include "battle/Warrior.h"
#include "feedback/SoundManager.h"

namespace Kelvarro {

void AnimationAttackEvent::AttackEvent() {
    // The attack stops counting as under way before the hit is resolved, so a miss or an absent
    // target frees the attacker too.
    if (self && self->fighter) self->fighter->ImpactPassed();
    if (target) target->Hit(false);  // lands only within the attacker's reach
    if (auto* sound = SoundManager::Instance()) sound->PlaySfx("slash01");
}

void AnimationAttackEvent::Throw() {
    if (self && target) self->ThrowObject(*target);
}

void AnimationAttackEvent::Show() {
    if (self) self->Show();
}

void AnimationAttackEvent::FinishHitAnimation() {
    if (self) self->ResumeCaculate();
}

bool AnimationAttackEvent::OnAnimationEvent(const std::string& function) {
    if (function == "AttackEvent")
        AttackEvent();
    else if (function == "Throw")
        Throw();
    else if (function == "Show")
        Show();
    else if (function == "FinishHitAnimation")
        FinishHitAnimation();
    else
        return false;
    // A known name counts as handled even when its warrior is unset.
    return true;
}

std::unique_ptr<engine::Component> AnimationAttackEvent::Clone() const {
    return std::make_unique<AnimationAttackEvent>(*this);
}

}  // namespace Kelvarro
