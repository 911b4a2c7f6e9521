/*
 * Drives a warrior's body through attacks, throws and the other poses. LoadWeapon has to come
 * before DoAttack, which picks its animation set from the loaded weapon. DoAttack and DoThrow
 * start a clip and mark it as under way; the clip's event later arrives as ImpactPassed or
 * ThrowObject and clears the mark, while Show, Hit, Win and Dead clear it early. An attack leaves
 * its animation set on the body, so Win puts the base set back first.
 */
#include "battle/Fighter.h"

#include <stdexcept>
#include <string>

#include "battle/AnimationStateController.h"
#include "battle/CameraController.h"
#include "battle/Gameplay.h"
#include "battle/State.h"
#include "battle/ThrowObject.h"
#include "battle/Warrior.h"
#include "engine/animation/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/Tweens.h"

namespace Kelvarro {

namespace {
void Kick(float fovChange) {
    if (Gameplay* gameplay = Gameplay::Instance())
        if (CameraController* cameras = gameplay->GetCameraController()) cameras->Effect(fovChange);
}
}  // namespace

// Needs stateController and its animator to be assigned, as both are dereferenced directly.
engine::Animator& Fighter::Body() const {
    return *stateController->animator;
}

float Fighter::WeaponAttackRange() const {
    return m_Weapon ? m_Weapon->attackRange : 0;
}

void Fighter::Start() {
    // The enemy takes up its weapon when the level starts, possibly before this runs; the base
    // set is then the one its weapon load remembered.
    if (!baseAnimator) baseAnimator = Body().Controller();
}

void Fighter::LoadWeapon(int index) {
    m_WeaponId = index;
    if (index < 0 || index >= WeaponCount())
        throw std::out_of_range("Fighter '" + GetGameObject().Name() + "' has no weapon " +
                                std::to_string(index));
    // Remembered once, before any attack swaps the controller; a reload in mid-combo would
    // otherwise take an attack's set for the base.
    if (!baseAnimator) baseAnimator = Body().Controller();
    const WeaponPtr& weapon = weapons[index];
    m_Weapon = weapon;
    m_ThrowObject = weapon->Equip(handTransform->GetTransform(), Body());
}

void Fighter::DoAttack() {
    Kick(-5);
    // Counted up before use, so a counter of -1 gives set 0 on the first attack.
    ++OverrideAnimIndex;
    const auto& sets = m_Weapon->weaponOverrideAnims;
    if (sets.empty())
        throw std::out_of_range("Weapon '" + m_Weapon->name + "' has no animation set");
    int n = static_cast<int>(sets.size());
    // The remainder of a negative number is negative in C++, hence the added n: with 3 sets,
    // counter 4 gives 1 and counter -2 gives -2, then 1.
    Body().SetController(sets[((OverrideAnimIndex % n) + n) % n]);
    stateController->ChangeState(State::Attack);
    _underWay = State::Attack;
}

void Fighter::DoThrow() {
    stateController->ChangeState(State::Throw);
    _underWay = State::Throw;
}

void Fighter::ImpactPassed() {
    // Only an attack is cleared, so an impact event cannot end a throw that is under way.
    if (_underWay == State::Attack) _underWay = State::None;
}

void Fighter::ThrowObject(Warrior& target) {
    // The release: whether or not anything leaves the hand, the throw's moment is over.
    if (_underWay == State::Throw) _underWay = State::None;
    Kick(2);
    Kelvarro::ThrowObject* instance = m_ThrowObject.Get();
    auto* body = instance ? instance->GetComponent<engine::Rigidbody>() : nullptr;
    engine::Vector3 d = target.GetTransform().Position() - GetTransform().Position();
    // The height difference is dropped to keep the throw level, and normalizing makes the impulse
    // the same strength at any distance.
    d.y = 0;
    d = d.Normalized();
    if (!body) return;  // nothing to throw with

    instance->ActiveCustomThrowObject();
    instance->SetWarrior(&target);
    engine::Transform& node = instance->GetTransform();
    Gameplay* gameplay = Gameplay::Instance();
    // Leaves the hand for the battle's root; as a child of the hand it would go on following the
    // arm.
    node.SetParent(gameplay ? &gameplay->GetTransform() : nullptr, true);
    node.SetLocalRotation(engine::Quaternion::Identity());
    if (auto* collider = body->GetComponent<engine::Collider>()) collider->SetEnabled(true);
    // Must come before the forces, which do not move a kinematic body.
    body->SetKinematic(false);
    body->AddForce(d * 5.0f, engine::ForceMode::Impulse);
    body->AddTorque({600, 0, 0}, engine::ForceMode::Force);
    // Refills the hand with the same weapon. It comes last because it replaces m_ThrowObject,
    // while the local pointer still serves the thrown one.
    LoadWeapon(m_WeaponId);
}

// The other poses cut an attack or a throw short: its moment will not come.
void Fighter::Show() {
    _underWay = State::None;
    stateController->ChangeState(State::Show);
}

void Fighter::Hit() {
    _underWay = State::None;
    stateController->ChangeState(State::Hit);
}

void Fighter::Win() {
    _underWay = State::None;
    Body().SetController(baseAnimator);
    stateController->ChangeState(State::Win);
}

void Fighter::Dead() {
    _underWay = State::None;
    stateController->ChangeState(State::Dead);
    if (auto* body = GetComponent<engine::Rigidbody>()) {
        body->SetKinematic(false);
        body->SetConstraints(engine::ConstraintsNone);
    }
    engine::Transform& node = GetTransform();
    engine::Vector3 start = node.LocalEulerAngles();
    // Falls backward onto the floor; the z angle ends where the body's x angle was.
    engine::Tweens::LocalRotate(node, {-90, start.y, start.x}, 1.0f, engine::RotateMode::Fast);
    // Pushes up and backward: with Forward at (0, 0, 1) the impulse is (0, 1.5, -1).
    if (auto* body = GetComponent<engine::Rigidbody>())
        body->AddForce(engine::Vector3::Up() * 1.5f - node.Forward(), engine::ForceMode::Impulse);
}

}  // namespace Kelvarro
