#pragma once
// Where the player's blow reaches: a strip across the line on the ground, the reach of the
// player's weapon ahead of its warrior. An enemy standing inside it at the blow is struck. Shown
// while the duel runs.
#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class GameObject;
}

namespace Kelvarro {

class Player;

class ReachMarker : public engine::Component {
  public:
    // Authored.
    engine::Ref<Player> player;
    engine::Ref<engine::GameObject> strip;  // placed in the world each frame; hidden off duty
    float height = 0.03f;                   // above the ground's top

    void LateUpdate() override;
};

}  // namespace Kelvarro
