#pragma once
// The game in a window: SDL2, OpenGL ES 3.0 and OpenAL, the mouse or a touch screen as the
// finger, frames paced at the game's target rate.
#include <memory>
#include <string>
#include <vector>

#include "app/FrameDriver.h"
#include "app/FrameStep.h"

namespace Kelvarro {

// The frames as every run steps them (how many, the manual clock's advance, the trace), and
// what only a window has.
struct WindowRunOptions : FrameStepSettings {
    int width = 540;  // the window's size; the game keeps 9:16 inside it
    int height = 960;
    bool fullscreen = false;
    // Written when the run ends: a PNG of the last rendered frame.
    std::string screenshotPath;
    // Step a manual clock by `seconds` per frame and skip the pacing: the same frames every run,
    // for screenshots and recordings. Off, the game runs on the real clock.
    bool fixedStep = false;
};

// Opens the window (a WindowSession) and plays until the player closes it, the game quits,
// `frames` have run or every driver that ends is finished (and a few frames more, see
// FrameStepSettings).
// Returns the exit code: 0; 2 when there is no display (one line on stderr says how to run
// headless); 1 when the window or its renderer cannot start, the screenshot cannot be written
// or a driver's report found the run failed.
int RunWindow(const WindowRunOptions& options, std::vector<std::unique_ptr<FrameDriver>>& drivers);

}  // namespace Kelvarro
