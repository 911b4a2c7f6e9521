#include "battle/Warrior.h"

#include <typeinfo>

#include "battle/CameraController.h"
#include "battle/Fighter.h"
#include "battle/Gameplay.h"
#include "battle/HitFlash.h"
#include "battle/Player.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/Tweens.h"
#include "feedback/SoundManager.h"

namespace Kelvarro {

float Warrior::RangeAttack() const {
    return fighter->WeaponAttackRange();
}

void Warrior::ChangePosition(float xChange) {
    engine::Transform& node = GetTransform();
    engine::Vector3 p = node.Position();
    float signedChange = typeid(*this) == typeid(Player) ? xChange : -xChange;
    engine::Ref<Warrior> opponent = target;
    if (opponent) opponent->pauseCaculate = true;
    float destination = p.x + signedChange;
    if (Gameplay* gameplay = Gameplay::Instance())
        gameplay->CaculateMidpointPosition({destination, p.y, p.z},
                                           opponent ? opponent->GetTransform().Position() : p);
    // The destination is measured in the world but applied to the local x: the warriors'
    // parents neither move, turn nor scale x.
    engine::Tweens::LocalMoveX(node, destination, 0.6f)->OnComplete([opponent] {
        if (opponent) opponent->pauseCaculate = false;
    });
}

void Warrior::Hit(bool isByThrow, std::optional<engine::Vector3> contact) {
    Gameplay* gameplay = Gameplay::Instance();
    if (!isByThrow) {
        if (!target || !gameplay) return;
        if (target->RangeAttack() < gameplay->DistancePlayerToEnemy()) return;  // out of reach
    }
    fighter->Hit();
    engine::ParticleSystem* fx = isByThrow ? hitFxByThrow.Get() : hitFxByAttack.Get();
    if (fx) {
        if (contact) fx->GetTransform().SetPosition(*contact);
        fx->Play();
    }
    if (HitFlash* flash = hitFlash.Get()) flash->Flash();
    if (CameraController* cameras = gameplay ? gameplay->GetCameraController() : nullptr)
        cameras->Shake();
    pauseCaculate = true;
    ChangePosition(isByThrow ? -0.5f * xForward : -xForward);
}

void Warrior::Dead() {
    // A warrior dies once: falling into a second region, or back into the same one, is the
    // same death and changes nothing.
    if (_dead) return;
    _dead = true;
    if (auto* sound = SoundManager::Instance()) sound->PlaySfx("dead02");
    fighter->Dead();
    // A warrior that has fallen already does not cheer.
    if (target && !target->IsDead()) target->fighter->Win();
}

void Warrior::Show() {
    fighter->Show();
}

void Warrior::Win() {
    fighter->Win();
}

void Warrior::ThrowObject(Warrior& aim) {
    fighter->ThrowObject(aim);
}

}  // namespace Kelvarro
