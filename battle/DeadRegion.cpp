/*
 * Finds a Warrior through the entering collider and calls its Dead, ignoring everything else.
 */
#include "battle/DeadRegion.h"

#include "battle/Warrior.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"

namespace Kelvarro {

void DeadRegion::OnTriggerEnter(engine::Collider& other) {
    if (auto* warrior = other.GetComponent<Warrior>()) warrior->Dead();
}

}  // namespace Kelvarro
