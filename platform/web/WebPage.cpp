#include "platform/web/WebPage.h"

#include <SDL.h>
#include <emscripten.h>

#include <utility>

namespace platform::web {

namespace {

// clang-format off
// (The bodies are JavaScript, passed through the preprocessor: no strict equality there.)
EM_JS(bool, PageIsBrowser, (), {
    return typeof window == 'object' && typeof document == 'object';
});

// The page (page.js) defines kelvarroSync, which runs FS.syncfs over the mounted store.
EM_JS(void, PageRequestSync, (), {
    if (typeof Module != 'undefined' && Module.kelvarroSync) Module.kelvarroSync();
});

EM_JS(void, PageVibrate, (int ms), {
    if (typeof navigator != 'undefined' && navigator.vibrate) navigator.vibrate(ms);
});
// clang-format on

std::function<void()>& Step() {
    static std::function<void()> step;
    return step;
}

void OneFrame() {
    Step()();
}

}  // namespace

bool InPage() {
    return PageIsBrowser();
}

void RequestDataSync() {
    PageRequestSync();
}

void RunFrames(std::function<void()> step) {
    Step() = std::move(step);
    // Frames at the browser's own pace (requestAnimationFrame); the game measures its own time.
    emscripten_set_main_loop(OneFrame, 0, 1);
    __builtin_unreachable();
}

void Vibrate(int milliseconds) {
    PageVibrate(milliseconds);
}

}  // namespace platform::web

// The game moved to another tab: no more frames here, so this tab changes nothing further. The
// loop is paused, not cancelled: a cancelled loop would end the program as if it had exited.
extern "C" EMSCRIPTEN_KEEPALIVE void kelvarro_stop() {
    emscripten_pause_main_loop();
}

// The page's back gesture (and the Android back button in a browser) arrives as the back key.
extern "C" EMSCRIPTEN_KEEPALIVE void kelvarro_back() {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = SDLK_AC_BACK;
        e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
        SDL_PushEvent(&e);
    }
}
