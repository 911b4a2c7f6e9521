#pragma once
// One run of the game in a window, whoever calls its frames: the desktop's loop or the
// browser's frame callback. It owns the video, the window, the renderer, the game with its
// render system and overlay painter, the screen capturer, the input and the frame step, and
// takes them down in order.
//
//   WindowSession session(options, drivers);
//   if (int code = session.Open(&error)) ...;   // cannot start
//   while (session.Frame()) ...;                 // or one Frame per callback
//   int code = session.Finish();
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/FrameDriver.h"
#include "app/FrameStep.h"
#include "app/WindowRun.h"
#include "engine/Clock.h"
#include "engine/GamePause.h"
#include "engine/ui/UiSystem.h"
#include "platform/sdl/GlRenderer.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SdlWindow.h"

namespace platform::sdl {
class RenderSystem;
}

namespace Kelvarro {

class Game;

// `windowInsets` (window coordinates, from each edge of the window) in pixels of the game's
// viewport inside `mapping`'s drawable: scaled to pixels, less the bars around the viewport.
engine::ScreenInsets InsetsInViewport(engine::ScreenInsets windowInsets,
                                      const platform::sdl::ScreenMapping& mapping);

class WindowSession {
  public:
    WindowSession(const WindowRunOptions& options,
                  std::vector<std::unique_ptr<FrameDriver>>& drivers);
    ~WindowSession();
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    // Starts video (a real display only with `requireDisplay`), opens the window and its
    // renderer, starts sound and the game. 0 once it runs; otherwise the exit code, with the
    // reason in `error`: 2 when there is no display, 1 when the window or renderer cannot start.
    int Open(bool requireDisplay, std::string* error);
    // Called by Finish once the game has quit: copies what the last frames saved to lasting
    // storage where the platform keeps it apart (the browser's IndexedDB).
    void SetDataSync(std::function<void()> sync) { _sync = std::move(sync); }

    // Asked before each frame's picture goes on screen; while it answers false the screen keeps
    // the last picture shown (the frames still run). None: every picture is shown.
    void SetPresentGate(std::function<bool()> mayPresent) { _mayPresent = std::move(mayPresent); }
    // What the platform around the game says pauses it (the browser's page, sideways or hidden).
    void SetPause(engine::PauseReason reason, bool on);
    // The screen's edges kept clear by the system (a notch, a gesture bar), in window
    // coordinates; from then on each frame hands them to the UI in the game's pixels, less what
    // the bars around the game's picture already keep clear. Never called: the UI's own stay.
    void SetSystemInsets(engine::ScreenInsets windowInsets) { _systemInsets = windowInsets; }

    // One frame; false once the run is over (this frame ended it, or it had ended before).
    bool Frame();
    // Ends the run, once: writes the screenshot (its folder made), quits the game, syncs the
    // data, and has every driver report. Returns the exit code: 1 when the screenshot could not
    // be written or a driver found the run failed, else 0.
    int Finish();
    // Puts the last picture on screen again.
    void PresentAgain();

    int64_t Frames() const { return _step ? _step->Frames() : 0; }
    // The frame whose picture the screen shows; 0 before the first.
    int64_t FrameShown() const { return _frameShown; }
    // The window, its drawable and the game's viewport in it, as the last frame found them.
    const platform::sdl::ScreenMapping& Mapping() const { return _mapping; }
    platform::sdl::SdlWindow& Window() { return _window; }

  private:
    WindowRunOptions _options;
    std::vector<std::unique_ptr<FrameDriver>>& _drivers;
    std::function<void()> _sync;
    std::function<bool()> _mayPresent;
    std::optional<engine::ScreenInsets> _systemInsets;
    int64_t _frameShown = 0;
    platform::sdl::ScreenMapping _mapping;
    // In the order they start; the game and what sits on it go before the renderer and window.
    platform::sdl::SdlVideo _video;
    platform::sdl::SdlWindow _window;
    platform::sdl::GlRenderer _renderer;
    engine::SteadyClock _clock;
    std::unique_ptr<Game> _game;
    platform::sdl::RenderSystem* _render = nullptr;  // owned by the game's world
    platform::sdl::SdlInput _input;
    std::unique_ptr<FrameStep> _step;
    bool _finished = false;
};

}  // namespace Kelvarro
