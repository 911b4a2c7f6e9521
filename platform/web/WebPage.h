#pragma once
// What the game needs from the page around it in a browser: lasting storage for the data
// folder, the back gesture, the vibrator and the page's own per-frame callback. Under Node the
// storage and vibrator calls do nothing.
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

// Runs `step` once per animation frame of the page, from now on and for as long as the page
// lives. Does not return: the caller's stack is given up (keep nothing there that `step` uses).
// The page stops the frames for good when the game moves to another tab (kelvarro_stop).
[[noreturn]] void RunFrames(std::function<void()> step);

// navigator.vibrate where the browser has it.
void Vibrate(int milliseconds);

}  // namespace platform::web
