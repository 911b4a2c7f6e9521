#pragma once
// The fighters' animation: the body's base state machine (idle, attack, throw, hit, death,
// show and victory, each entered by the trigger of its name) and the attack sets that weapons
// switch to. The clips swing the "Arm" node of a body, with its hips and off arm following,
// and call the battle at their key frames:
// AttackEvent at each attack's impact, Throw at the release, FinishHitAnimation at the end of
// the hit reaction, and Show at the end of the victory flourish.
#include <memory>
#include <string>

#include "engine/animation/AnimatorController.h"

namespace Kelvarro::Content {

// Shared by every fighter; built once.
std::shared_ptr<const engine::AnimatorController> FighterController();
// The attack set of that name ("Slash", "Thrust", "Spin", "Overhead"); null for an unknown name.
std::shared_ptr<const engine::RuntimeAnimatorController> AttackSet(const std::string& name);

// Moments the battle's timing depends on, in seconds into their clips.
struct ClipTimes {
    static constexpr float ThrowRelease = 0.4f;
    static constexpr float HitLength = 0.5f;
    static constexpr float HitEnd = 0.45f;
};

}  // namespace Kelvarro::Content
