#include "battle/Warrior.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <typeinfo>

#include "battle/CameraController.h"
#include "battle/Fighter.h"
#include "battle/Gameplay.h"
#include "battle/HitFlash.h"
#include "battle/Player.h"
#include "battle/Weapon.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/Tweens.h"
#include "feedback/SoundManager.h"

namespace Kelvarro {

float Warrior::RangeAttack() const {
    return fighter->WeaponAttackRange();
}

float Warrior::TowardOpponent() const {
    // The player stands on the smaller-x side; the positions decide once the two have moved.
    const float fallback = typeid(*this) == typeid(Player) ? 1.0f : -1.0f;
    if (!target) return fallback;
    const float dx = target->GetTransform().Position().x - GetTransform().Position().x;
    return dx > 0 ? 1.0f : dx < 0 ? -1.0f : fallback;
}

void Warrior::Shift(float dx) {
    engine::Transform& node = GetTransform();
    engine::Vector3 local = node.LocalPosition();
    const float toward = TowardOpponent();
    if (target && dx * toward > 0) {
        // Toward the opponent only as far as contact, and never on past it.
        const float room = std::fabs(target->GetTransform().Position().x - node.Position().x) -
                           std::max(contactGap, 0.0f);
        dx = toward * std::clamp(std::fabs(dx), 0.0f, std::max(room, 0.0f));
    }
    local.x += dx;
    node.SetLocalPosition(local);
}

void Warrior::ChangePosition(float xChange) {
    engine::Transform& node = GetTransform();
    engine::Vector3 p = node.Position();
    // A positive change goes toward the opponent, a negative one away from it.
    float signedChange = TowardOpponent() * xChange;
    engine::Ref<Warrior> opponent = target;
    if (opponent) opponent->pauseCaculate = true;
    float destination = p.x + signedChange;
    if (Gameplay* gameplay = Gameplay::Instance())
        gameplay->CaculateMidpointPosition({destination, p.y, p.z},
                                           opponent ? opponent->GetTransform().Position() : p);
    // Each move adds its own way along the line, frame by frame, to whatever else moves the
    // warrior: a push-back during a lunge composes with it instead of fighting it, and each step
    // is held at contact with the opponent. The way is measured in the world but applied to the
    // local x: the warriors' parents neither move, turn nor scale x.
    engine::Ref<Warrior> self(this);
    auto done = std::make_shared<float>(0);
    engine::Tweens::To(0, signedChange, 0.6f,
                       [self, done](float v) {
                           if (!self) return;
                           self->Shift(v - *done);
                           *done = v;
                       })
        ->SetTarget(GetGameObject())
        ->OnComplete([opponent] {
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
    // A listener may add or drop listeners; this hit goes to those there when it came.
    auto listeners = onHit;
    for (const auto& listener : listeners)
        if (listener) listener(isByThrow);
    // A thrown weapon pushes as far as its record says; the thrower holds another of the same.
    const Weapon* thrown = isByThrow && target ? target->fighter->CurrentWeapon() : nullptr;
    const float steps = isByThrow ? (thrown ? thrown->throwPush : 0.5f) : 1.0f;
    ChangePosition(-steps * (target ? target->pushScale : 1.0f) * xForward);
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
