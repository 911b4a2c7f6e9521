#include "battle/Player.h"

#include "battle/Fighter.h"
#include "battle/Gameplay.h"
#include "battle/Weapon.h"
#include "engine/Gizmos.h"
#include "engine/Time.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/Tweens.h"

namespace Kelvarro {

void Player::Attack() {
    Gameplay* gameplay = Gameplay::Instance();
    gameplay->IsActiveAttackButton(false);
    m_TimeAttack = 0;
    m_TimeResetCombo = 0;
    ChangePosition(xForward);
    fighter->DoAttack();
}

void Player::Throw() {
    Gameplay::Instance()->IsActiveThrowButton(false);
    m_TimeThrow = 0;
    fighter->DoThrow();
}

void Player::EquipWeapon(int id) {
    fighter->LoadWeapon(id);
}

void Player::ShapeJoinBody(std::function<void()> callback) {
    engine::Ref<engine::GameObject> shape = quad;
    engine::Ref<engine::ParticleSystem> fx = appearFx;
    engine::Vector3 destination = GetTransform().Position();
    engine::Tweens::Move(shape->GetTransform(), destination, 1.0f)
        ->OnComplete([shape, fx, callback] {
            if (shape) shape->SetActive(false);
            if (fx) fx->Play();
            if (callback) callback();
        });
}

void Player::Update() {
    Gameplay* gameplay = Gameplay::Instance();
    if (!gameplay || !gameplay->IsReadyForWar() || pauseCaculate) return;
    float dt = engine::Time::DeltaTime();
    m_TimeAttack += dt;
    m_TimeThrow += dt;
    m_TimeResetCombo += dt;
    const Weapon* weapon = fighter->CurrentWeapon();
    if (!weapon) return;
    if (m_TimeAttack > weapon->timePerAttack) gameplay->IsActiveAttackButton(true);
    if (m_TimeThrow > weapon->timePerThrow) gameplay->IsActiveThrowButton(true);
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
