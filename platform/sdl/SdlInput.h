#pragma once
// SDL events as the game's input: the mouse and the first finger drive the primary pointer,
// every finger is a touch, Escape and the Android back key are the back key. Positions are in
// pixels of the game's picture with the origin at its bottom-left corner, whatever the bars
// around it.
#include <cstdint>
#include <functional>
#include <map>

#include "engine/Input.h"
#include "platform/sdl/SdlWindow.h"

union SDL_Event;

namespace engine {
class World;
}

namespace platform::sdl {

// Where the game's picture sits in the window.
struct ScreenMapping {
    int windowWidth = 540, windowHeight = 960;      // SDL's window coordinates (mouse)
    int drawableWidth = 540, drawableHeight = 960;  // pixels
    Viewport viewport{0, 0, 540, 960};

    // From window coordinates (top-left origin) to the game's pixels.
    engine::Vector2 FromWindow(float x, float y) const;
    // From SDL's normalised touch coordinates (0..1 over the window, top-left origin).
    engine::Vector2 FromTouch(float x, float y) const;
};

engine::KeyCode TranslateKey(int32_t sdlKeycode);

class SdlWindow;
ScreenMapping MappingOf(const SdlWindow& window);

class SdlInput {
  public:
    // Turns one SDL event into input events pushed to `input`. Returns false for events that
    // are not input (window, quit), which the caller handles.
    bool Handle(const SDL_Event& event, engine::InputState& input, const ScreenMapping& mapping);
    // A focus change or a stop of the application reports the game paused; each change once.
    // Returns true and sets `paused` when the pause state changed.
    bool HandlePause(const SDL_Event& event, bool* paused);
    bool Paused() const { return _paused; }
    // Takes every waiting SDL event: input to the world's input, pause changes to the world's
    // components. False once the player closed the window.
    bool Pump(engine::World& world, const ScreenMapping& mapping);

  private:
    int FingerSlot(int64_t sdlFinger);

    std::map<int64_t, int> _fingers;  // SDL finger id to the small id the game sees
    int64_t _primaryFinger = -1;
    bool _primaryFromFinger = false;
    bool _mouseHeld = false;
    bool _paused = false;
};

}  // namespace platform::sdl
