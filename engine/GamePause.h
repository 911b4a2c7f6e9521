#pragma once
// Why the game is paused, and what each reason does. A phone pauses a game while something
// covers it and tells it once when the pause begins and once when it ends; the game's own menus
// stop the play beneath them.
//
//   Focus          the window lost the focus, or the application went to the background: the
//                  pause notification (OnApplicationPause); a desktop game plays on behind.
//   Advertisement  a full-screen advertisement covers the game: the notification, game time
//                  stands still, and the presses under way are cancelled (the advertisement
//                  takes the new ones through InputState::overlay).
//   Popup          a popup of the game's own is up: the game beneath sees no pointer presses
//                  (the popup's UI does).
//   Menu           a menu is fully open over the play: game time stands still.
//   Orientation    the page covers the game and asks for the phone to be turned upright (it
//                  is held sideways): as under an advertisement, the notification, game time
//                  stands still and the presses under way are cancelled.
//   Hidden         the page is hidden (another tab or app, the screen off) and its frames have
//                  stopped: as Orientation, so that the gap does not count as one long frame
//                  when the page is shown again.
//
// Real time runs on whatever the reason, as a phone's clock does: what is measured in it (the
// advertising rules' caps, a real-time wait) counts the pause too.
//
//     engine::GamePause::Of(world).Set(engine::PauseReason::Advertisement, true);
#include <cstdint>
#include <string>
#include <vector>

#include "engine/World.h"

namespace engine {

enum class PauseReason : uint8_t {
    Focus = 1,
    Advertisement = 2,
    Popup = 4,
    Menu = 8,
    Orientation = 16,
    Hidden = 32,
};

constexpr uint8_t PauseBit(PauseReason r) {
    return static_cast<uint8_t>(r);
}

class GamePause final : public System {
  public:
    // The world's pause, created on first use.
    static GamePause& Of(World& world);

    // Sets or clears one reason. The notification reaches every active component when the first
    // reason that pauses the application arrives and when the last one goes: once each way,
    // whatever the reasons overlap.
    void Set(PauseReason reason, bool on);
    bool Has(PauseReason reason) const { return (_reasons & PauseBit(reason)) != 0; }
    // The state the last notification gave: any reason but Popup and Menu.
    bool ApplicationPaused() const { return (_reasons & ApplicationReasons) != 0; }
    // Game time stands still: any reason but Focus and Popup.
    bool ClockHeld() const { return (_reasons & ClockReasons) != 0; }
    // The reasons in force by name, in the order above ("focus", "advertisement", ...).
    std::vector<std::string> Reasons() const;

    unsigned Stages() const override { return 0; }  // it acts when told, not per frame
    void OnWorldShutdown(World& world) override;

  private:
    static constexpr uint8_t ApplicationReasons =
        PauseBit(PauseReason::Focus) | PauseBit(PauseReason::Advertisement) |
        PauseBit(PauseReason::Orientation) | PauseBit(PauseReason::Hidden);
    static constexpr uint8_t ClockReasons =
        PauseBit(PauseReason::Advertisement) | PauseBit(PauseReason::Menu) |
        PauseBit(PauseReason::Orientation) | PauseBit(PauseReason::Hidden);
    // What takes the game from the player takes the finger under way with it.
    static constexpr uint8_t PressCancelReasons = PauseBit(PauseReason::Advertisement) |
                                                  PauseBit(PauseReason::Orientation) |
                                                  PauseBit(PauseReason::Hidden);

    World* _world = nullptr;
    uint8_t _reasons = 0;
};

}  // namespace engine
