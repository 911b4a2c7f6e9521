#pragma once
// The game's settings, shown over the play through the scene manager's popup queue: a switch
// each for sound effects, music and vibration, bound to the player's option switches (a change
// is stored at once and heard at the next sound or vibration), a close button, and the back key
// to close it. The play beneath waits while it is up (PausingPopup).
#include <any>

#include "engine/Object.h"
#include "scenes/Popup.h"

namespace engine {
class Button;
class Toggle;
}  // namespace engine

namespace Kelvarro {

class SettingsPopup : public PausingPopup {
  public:
    // Authored.
    engine::Ref<engine::Toggle> sfxToggle;
    engine::Ref<engine::Toggle> musicToggle;
    engine::Ref<engine::Toggle> vibrationToggle;
    engine::Ref<engine::Button> closeButton;

    // Shows the switches as stored.
    void Init(const std::any& data) override;

    void Awake() override;
};

}  // namespace Kelvarro
