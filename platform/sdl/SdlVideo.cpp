#include "platform/sdl/SdlVideo.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

namespace platform::sdl {

SdlVideo::~SdlVideo() {
    Stop();
}

bool SdlVideo::Start(bool requireDisplay, std::string* error) {
    if (_started) return true;
    // Touch screens report fingers; the mouse events SDL would make from them would count twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The Android back key arrives as a key, not as a quit.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
#if defined(__linux__) && !defined(__ANDROID__)
    // Only the displays this session can have: probing for others prints their libraries'
    // complaints, and SDL would settle for its offscreen driver.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (requireDisplay && (!asked || !*asked)) {
        std::string drivers;
        if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) drivers += "wayland,";
        if (const char* x = std::getenv("DISPLAY"); x && *x) drivers += "x11,";
        drivers += "kmsdrm";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = requireDisplay ? "no display found" : SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    _driver = driver ? driver : "";
    if (requireDisplay && (_driver == "offscreen" || _driver == "dummy")) {
        const char* named = std::getenv("SDL_VIDEODRIVER");
        if (!named || _driver != named) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            if (error) *error = "no display found";
            return false;
        }
    }
    _started = true;
    return true;
}

void SdlVideo::Stop() {
    if (!_started) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // The subsystems count their users: while another holder in this process (a test's own
    // window) still has video, ending SDL would take its window and context with it.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    _started = false;
}

void UseOffscreenDriverUnlessSet() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!asked || !*asked) setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

}  // namespace platform::sdl
