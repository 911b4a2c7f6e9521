#pragma once
// The game's settings, shown over the play through the scene manager's popup queue: a switch
// each for sound effects, music and vibration, bound to the player's option switches (a change
// is stored at once and heard at the next sound or vibration), a close button, and the back key
// to close it.
//
// While it is up the game beneath takes no pointer presses, and once it has popped in the play
// stands still (game time is held), so a duel waits for the player; both end as its close
// begins, and its own transitions and the shield's fade run on game time as every popup's do.
#include <any>

#include "engine/Object.h"
#include "scenes/Popup.h"

namespace engine {
class Button;
class Toggle;
}  // namespace engine

namespace Kelvarro {

class SettingsPopup : public Popup {
  public:
    // Authored.
    engine::Ref<engine::Toggle> sfxToggle;
    engine::Ref<engine::Toggle> musicToggle;
    engine::Ref<engine::Toggle> vibrationToggle;
    engine::Ref<engine::Button> closeButton;

    // Shows the switches as stored.
    void Init(const std::any& data) override;
    void OnBackButtonPressed() override { Close(); }
    void OnShown() override;
    void AnimateOut() override;
    // Asks the scene manager to close it, once however often it is asked.
    void Close();

    void Awake() override;
    // A popup put away or destroyed never leaves the game paused.
    void OnDisable() override { Resume(); }

  private:
    void Resume();
    bool _closing = false;
};

}  // namespace Kelvarro
