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

// The page (page.js) defines kelvarroSync, which copies the data folder to IndexedDB.
EM_JS(void, PageRequestSync, (), {
    if (typeof Module != 'undefined' && Module.kelvarroSync) Module.kelvarroSync();
});

EM_JS(bool, PageSyncPending, (), {
    return typeof Module != 'undefined' && !!Module.kelvarroSaving && !!Module.kelvarroSaving();
});

EM_JS(void, PageShown, (double frame), {
    if (typeof Module != 'undefined' && Module.kelvarroShown) Module.kelvarroShown(frame);
});

EM_JS(void, PageArea, (int x, int y, int w, int h, int cw, int ch), {
    if (typeof Module != 'undefined')
        Module.kelvarroPictureArea = {x: x, y: y, width: w, height: h, canvasWidth: cw, canvasHeight: ch};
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

// What the page told before anyone listened is kept for the first listener.
struct Told {
    PageState state;
    PageInsets insets;
    std::function<void(PageState)> stateListener;
    std::function<void(PageInsets)> insetsListener;
};

Told& Page() {
    static Told told;
    return told;
}

}  // namespace

bool InPage() {
    return PageIsBrowser();
}

void RequestDataSync() {
    PageRequestSync();
}

bool DataSyncPending() {
    return PageSyncPending();
}

void RunFrames(std::function<void()> step) {
    Step() = std::move(step);
    // Frames at the browser's own pace (requestAnimationFrame); the game measures its own time.
    emscripten_set_main_loop(OneFrame, 0, 1);
    __builtin_unreachable();
}

void PictureShown(int64_t frame) {
    PageShown(static_cast<double>(frame));
}

void PictureArea(int x, int y, int width, int height, int canvasWidth, int canvasHeight) {
    PageArea(x, y, width, height, canvasWidth, canvasHeight);
}

void Vibrate(int milliseconds) {
    PageVibrate(milliseconds);
}

void SetPageStateListener(std::function<void(PageState)> listener) {
    Page().stateListener = std::move(listener);
    if (Page().stateListener) Page().stateListener(Page().state);
}

void SetInsetsListener(std::function<void(PageInsets)> listener) {
    Page().insetsListener = std::move(listener);
    if (Page().insetsListener) Page().insetsListener(Page().insets);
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

// The page covers the game (held sideways) or is hidden, or shows the game again.
extern "C" EMSCRIPTEN_KEEPALIVE void kelvarro_page_state(int sideways, int hidden) {
    platform::web::PageState state{sideways != 0, hidden != 0};
    auto& told = platform::web::Page();
    if (state == told.state) return;
    told.state = state;
    if (told.stateListener) told.stateListener(state);
}

// The page's safe-area insets changed (a rotation, a new page size), in CSS pixels.
extern "C" EMSCRIPTEN_KEEPALIVE void kelvarro_page_insets(float left, float bottom, float right,
                                                          float top) {
    platform::web::PageInsets insets{left, bottom, right, top};
    auto& told = platform::web::Page();
    if (insets == told.insets) return;
    told.insets = insets;
    if (told.insetsListener) told.insetsListener(insets);
}
