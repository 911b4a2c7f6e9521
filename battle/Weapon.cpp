/*
 * Puts a weapon in a hand by copying its shared template under the hand's transform, then
 * switching the animator to the first animation set.
 */
#include "battle/Weapon.h"

#include <stdexcept>

#include "battle/ThrowObject.h"
#include "engine/GameObject.h"
#include "engine/animation/Animator.h"

namespace Kelvarro {

ThrowObject* Weapon::Equip(engine::Transform& handTransform, engine::Animator& animator) const {
    if (!weaponPrefab) throw std::logic_error("Weapon '" + name + "' has no template");
    engine::GameObject* instance =
        engine::Instantiate(weaponPrefab->GetGameObject(), &handTransform);
    instance->SetActive(true);  // templates are kept switched off
    // Element 0 of an empty vector is undefined behaviour, so a weapon without sets throws before
    // the lookup.
    if (weaponOverrideAnims.empty())
        throw std::out_of_range("Weapon '" + name + "' has no animation set");
    animator.SetController(weaponOverrideAnims[0]);
    return instance->GetComponent<ThrowObject>();
}

}  // namespace Kelvarro
