#pragma once
// The game in a browser page: the same window run as on the desktop (SDL2 on a canvas, WebGL 2,
// OpenAL on Web Audio), with each frame a callback of the page instead of a loop, the data
// folder kept in IndexedDB, and the page's vibrator behind the device's default vibration.
// Built only for the browser.
#include <memory>
#include <vector>

#include "app/FrameDriver.h"
#include "app/WindowRun.h"

namespace Kelvarro {

// Ties the game's storage and vibration to the page; call once before the game starts.
void InstallWebPlatform();

// Opens the canvas and hands the frames to the page, each one a frame of the same WindowSession
// as the desktop's window; when the run is over the session finishes (screenshot, quit, data
// sync, the drivers' reports) and the page prints "run over". It does not come back once the
// page runs the game; it returns an exit code only when the canvas cannot start.
int RunWeb(const WindowRunOptions& options, std::vector<std::unique_ptr<FrameDriver>> drivers);

}  // namespace Kelvarro
