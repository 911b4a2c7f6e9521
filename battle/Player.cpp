#include "battle/Player.h"

#include "battle/Fighter.h"
#include "battle/Gameplay.h"
#include "battle/Weapon.h"
#include "engine/Gizmos.h"
#include "engine/Time.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"

namespace Kelvarro {

// While one action is under way the other button, if it was usable, is held back until the
// action's moment (the blow, the release) has passed, so that neither cuts the other short
// with its cooldown spent. The per-frame step gives it back.
void Player::HoldBack(Gameplay& gameplay, bool attackButton) {
    engine::Button* button = (attackButton ? gameplay.attackButton : gameplay.throwButton).Get();
    if (!button || !button->IsInteractable()) return;
    if (attackButton) {
        gameplay.IsActiveAttackButton(false);
        _attackHeldBack = true;
    } else {
        gameplay.IsActiveThrowButton(false);
        _throwHeldBack = true;
    }
}

void Player::Attack() {
    if (fighter->ActionUnderWay()) return;
    Gameplay* gameplay = Gameplay::Instance();
    gameplay->IsActiveAttackButton(false);
    HoldBack(*gameplay, false);
    m_TimeAttack = 0;
    m_TimeResetCombo = 0;
    ChangePosition(xForward);
    fighter->DoAttack();
}

void Player::Throw() {
    if (fighter->ActionUnderWay()) return;
    Gameplay* gameplay = Gameplay::Instance();
    gameplay->IsActiveThrowButton(false);
    HoldBack(*gameplay, true);
    m_TimeThrow = 0;
    fighter->DoThrow();
}

void Player::EquipWeapon(int id) {
    fighter->LoadWeapon(id);
}

void Player::ShapeJoinBody(std::function<void()> callback) {
    engine::Ref<engine::GameObject> shape = quad;
    engine::Ref<engine::ParticleSystem> fx = appearFx;
    engine::Ref<engine::GameObject> worn = emblem;
    engine::Vector3 destination = GetTransform().Position();
    engine::Tweens::Move(shape->GetTransform(), destination, 1.0f)
        ->OnComplete([shape, fx, worn, callback] {
            if (shape) shape->SetActive(false);
            if (worn) worn->SetActive(true);
            if (fx) fx->Play();
            if (callback) callback();
        });
}

void Player::Update() {
    Gameplay* gameplay = Gameplay::Instance();
    if (!gameplay || !gameplay->IsReadyForWar()) return;
    if (!pauseCaculate) {
        float dt = engine::Time::DeltaTime();
        m_TimeAttack += dt;
        m_TimeThrow += dt;
        m_TimeResetCombo += dt;
    }
    // Checked while paused too: paused timers answer as they did in the last unpaused frame, and
    // a button held back by the other action comes back as soon as that action's moment is over.
    const Weapon* weapon = fighter->CurrentWeapon();
    if (!weapon) return;
    if (!fighter->ActionUnderWay()) {
        if (_attackHeldBack || m_TimeAttack > weapon->timePerAttack) {
            gameplay->IsActiveAttackButton(true);
            _attackHeldBack = false;
        }
        if (_throwHeldBack || m_TimeThrow > weapon->timePerThrow) {
            gameplay->IsActiveThrowButton(true);
            _throwHeldBack = false;
        }
    }
    if (m_TimeResetCombo > weapon->timeResetCombo) fighter->OverrideAnimIndex = -1;
}

void Player::Dead() {
    if (IsDead()) return;
    Warrior::Dead();
    if (Gameplay* gameplay = Gameplay::Instance()) gameplay->Lose();
}

void Player::DrawGizmos() const {
    if (!fighter || !fighter->CurrentWeapon()) return;
    engine::Gizmos::SetMatrix(engine::Matrix4{});
    engine::Gizmos::DrawWireSphere(GetTransform().Position(),
                                   fighter->CurrentWeapon()->attackRange);
}

}  // namespace Kelvarro
