#pragma once
// A kind of weapon, as authored: its reach, cooldowns and combo timeout, the template of the
// object held in the hand and its animation sets. Records are shared by every fighter that
// lists them and never change at run time.
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/animation/AnimatorController.h"

namespace engine {
class Animator;
class Transform;
}  // namespace engine

namespace Kelvarro {

class ThrowObject;

struct Weapon {
    std::string name;
    float attackRange = 3;       // the farthest distance between the warriors at which a hit lands
    float timePerAttack = 1.5f;  // before the attack button comes back
    float timePerThrow = 3;      // before the throw button comes back
    float timeResetCombo = 4;    // without attacking, after which the combo starts again
    float throwPush = 0.5f;      // steps (the victim's xForward) a thrown hit pushes it back
    engine::Ref<ThrowObject> weaponPrefab;
    // Each replaces clips of the body's base state machine; the first is worn on equipping.
    std::vector<std::shared_ptr<const engine::RuntimeAnimatorController>> weaponOverrideAnims;

    // A new instance of the template in the hand, the animator switched to the first set.
    ThrowObject* Equip(engine::Transform& handTransform, engine::Animator& animator) const;
};

using WeaponPtr = std::shared_ptr<const Weapon>;

}  // namespace Kelvarro
