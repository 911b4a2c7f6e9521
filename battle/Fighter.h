#pragma once
// A warrior's animated body: the hand that holds the weapon, the weapons it can load, the combo
// of attack animation sets and the physics of throwing and dying.
#include <vector>

#include "battle/State.h"
#include "battle/ThrowObject.h"
#include "battle/Weapon.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/animation/AnimatorController.h"

namespace engine {
class Animator;
}

namespace Kelvarro {

class AnimationStateController;
class ThrowObject;
class Warrior;

class Fighter : public engine::Component {
  public:
    // Authored.
    engine::Ref<engine::GameObject> handTransform;
    engine::Ref<AnimationStateController> stateController;
    std::vector<WeaponPtr> weapons;

    // The combo counter: attacks take set (counter mod n); -1 starts the combo over.
    int OverrideAnimIndex = -1;

    const Weapon* CurrentWeapon() const { return m_Weapon.get(); }
    int CurrentWeaponId() const { return m_WeaponId; }
    int WeaponCount() const { return static_cast<int>(weapons.size()); }
    float WeaponAttackRange() const;
    Kelvarro::ThrowObject* InHand() const { return m_ThrowObject.Get(); }
    const std::shared_ptr<const engine::RuntimeAnimatorController>& BaseAnimator() const {
        return baseAnimator;
    }
    // An attack before its blow, or a throw before its release. Starting the other action then
    // would cut the clip before its moment, so the warriors wait for it to pass.
    bool ActionUnderWay() const { return _underWay != State::None; }
    // The attack clip's moment of impact has passed (the blow landed or missed).
    void ImpactPassed();

    void Start() override;
    void LoadWeapon(int index);
    void DoAttack();
    void DoThrow();
    void ThrowObject(Warrior& target);
    void Show();
    void Hit();
    void Win();
    void Dead();

  private:
    engine::Animator& Body() const;

    WeaponPtr m_Weapon;
    int m_WeaponId = 0;
    engine::Ref<Kelvarro::ThrowObject> m_ThrowObject;
    std::shared_ptr<const engine::RuntimeAnimatorController> baseAnimator;
    State _underWay = State::None;  // Attack or Throw until its moment has passed
};

}  // namespace Kelvarro
