#pragma once
// Small behaviours of the battle scene's screen that read the game and show it: the level
// label of the drawing phase and the cooldown sweeps over the duel buttons.
#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace Kelvarro::Content {

// Starts the game's music as the level opens: from the first drawing phase on it loops, and a
// later level finds it playing already.
class MusicStart : public engine::Component {
  public:
    static constexpr const char* MusicKey = "music";
    void Start() override;
};

// Shows "Level N" from the profile's level as the level opens.
class LevelLabel : public engine::Component {
  public:
    engine::Ref<engine::Text> label;
    void Start() override;
};

// The result title's panel: shown while the title has a text.
class ResultPanel : public engine::Component {
  public:
    engine::Ref<engine::Text> title;
    engine::Ref<engine::Image> panel;
    void LateUpdate() override;
};

// A dark sweep over a duel button for the part of its weapon's cooldown still to run: full
// just after the action, gone once the cooldown has run out. Nothing shows while the button
// takes presses, or before the duel has begun.
class CooldownSweep : public engine::Component {
  public:
    enum class Action { Attack, Throw };
    Action action = Action::Attack;
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Image> sweep;  // a filled image over the button

    // The share of the cooldown still to run now, 0 to 1.
    float Remaining() const;
    void LateUpdate() override;
};

}  // namespace Kelvarro::Content
