#pragma once
// Small behaviours of the battle scene's screen that read the game and show it: the level
// label of the drawing phase, the coin counter, the shop button's presence, the cooldown
// sweeps over the duel buttons and the hint that keeps to the drawing sheet.
#include <cstdint>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Button;
class Camera;
class GameObject;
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

// The player's coins at the top of the screen through the whole level, short enough for its box
// at any count (Wallet::ShortCount: 12.3K, 2.1B). A change rolls to the new count over a moment
// of real time, so a payment on the result is seen coming in.
class CoinCounter : public engine::Component {
  public:
    static constexpr float RollSeconds = 0.8f;
    engine::Ref<engine::Text> label;
    // The count shown now.
    int32_t Shown() const { return _shown; }
    void Start() override;
    void LateUpdate() override;

  private:
    int32_t _shown = 0, _from = 0, _to = 0;
    float _rolled = 1;  // share of the roll done
};

// Shows the shop button while the player draws and once the result is up; during the change
// to the duel and the duel itself the shop is not to be had. It sits on the drawing area and
// goes with it: the button shows while the area shows, and the level's end shows it again.
class ShopButtonPresence : public engine::Component {
  public:
    engine::Ref<engine::GameObject> button;
    void Show(bool shown);
    void OnEnable() override { Show(true); }
    void OnDisable() override { Show(false); }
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

// Keeps its element just above the drawing sheet whatever the screen's shape and edges: the
// element's bottom `gap` canvas units above where the sheet's top edge (world y `sheetTop`)
// shows through `camera`. For an element anchored at the bottom of a full-screen SafeArea.
class AboveTheSheet : public engine::Component {
  public:
    engine::Ref<engine::Camera> camera;
    float sheetTop = 3;
    float gap = 10;
    void LateUpdate() override;
};

}  // namespace Kelvarro::Content
