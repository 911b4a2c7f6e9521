#pragma once
// What the game needs from the page around it in a browser: lasting storage for the data
// folder, the back gesture, the vibrator and the page's own per-frame callback. Under Node the
// storage and vibrator calls do nothing.
#include <functional>

namespace platform::web {

// Asks the page to copy the data folder to IndexedDB soon. Calls made while a copy runs are
// gathered into one more copy after it.
void RequestDataSync();

// Runs `step` once per animation frame of the page, from now on and for as long as the page
// lives. Does not return: the caller's stack is given up (keep nothing there that `step` uses).
[[noreturn]] void RunFrames(std::function<void()> step);

// navigator.vibrate where the browser has it.
void Vibrate(int milliseconds);

}  // namespace platform::web
