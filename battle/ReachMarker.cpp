/*
 * Works out the strip's visibility and place afresh each late frame, so a moved warrior or a
 * changed weapon needs no notice.
 */
#include "battle/ReachMarker.h"

#include "battle/Gameplay.h"
#include "battle/Player.h"
#include "engine/GameObject.h"

namespace Kelvarro {

void ReachMarker::LateUpdate() {
    engine::GameObject* shown = strip.Get();
    if (!shown) return;
    const Gameplay* gameplay = Gameplay::Instance();
    const Player* hero = player.Get();
    // A missing fighter counts as zero reach, which hides the strip below.
    const float reach = hero && hero->fighter ? hero->RangeAttack() : 0;
    const bool on = gameplay && gameplay->IsReadyForWar() && hero && !hero->IsDead() && reach > 0;
    shown->SetActive(on);
    if (!on) return;
    const engine::Vector3 at = hero->GetTransform().Position();
    // The player faces the enemy, on the larger-x side.
    const float ahead =
        hero->Target() && hero->Target()->GetTransform().Position().x < at.x ? -1 : 1;
    // Player at x 2, reach 3, enemy at 6: the strip lies at 5.
    shown->GetTransform().SetPosition({at.x + ahead * reach, height, at.z});
}

}  // namespace Kelvarro
