#pragma once
// What the game needs from the page around it in a browser: lasting storage for the data
// folder, the back gesture, the vibrator, the page's own per-frame callback, and what the page
// knows of the screen (held sideways, hidden, its safe area). Under Node the storage and
// vibrator calls do nothing and the page tells nothing.
#include <cstdint>
#include <functional>

namespace platform::web {

// The data folder in a page: the page (page.js) keeps it in IndexedDB and mounts it here before
// the program starts.
inline constexpr const char* PageDataFolder = "/data";

// Whether the program runs in a browser's page (and not under Node).
bool InPage();

// Asks the page to copy the data folder to IndexedDB soon. Calls made while a copy runs are
// gathered into one more copy after it.
void RequestDataSync();
// Whether a copy asked for is still on its way to IndexedDB. False when the store cannot take
// it (refused, another tab's, none in this browser): nothing is on its way then.
bool DataSyncPending();

// Runs `step` once per animation frame of the page, from now on and for as long as the page
// lives. Does not return: the caller's stack is given up (keep nothing there that `step` uses).
// The page stops the frames for good when the game moves to another tab (kelvarro_stop).
[[noreturn]] void RunFrames(std::function<void()> step);

// Tells the page that the picture of frame `frame` is now on the canvas.
void PictureShown(int64_t frame);
// Tells the page where on the canvas (pixels from its bottom-left, of a `canvasWidth` x
// `canvasHeight` backing store) the game's picture is, for tests that touch and read it.
void PictureArea(int x, int y, int width, int height, int canvasWidth, int canvasHeight);

// navigator.vibrate where the browser has it.
void Vibrate(int milliseconds);

// What the page shows instead of the game: the cover that asks for the phone to be turned
// upright, or nothing at all (the page is hidden).
struct PageState {
    bool sideways = false;
    bool hidden = false;
    bool operator==(const PageState&) const = default;
};
// Called at once with what the page last told, and again at each change (between frames).
void SetPageStateListener(std::function<void(PageState)> listener);

// The page's safe area (env(safe-area-inset-*)): CSS pixels taken from each edge of the canvas
// by a notch, rounded corners or a gesture bar.
struct PageInsets {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool operator==(const PageInsets&) const = default;
};
// Called at once with what the page last told, and again at each change.
void SetInsetsListener(std::function<void(PageInsets)> listener);

}  // namespace platform::web
