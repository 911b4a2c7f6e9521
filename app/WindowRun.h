#pragma once
// The game in a window: SDL2, OpenGL ES 3.0 and OpenAL, the mouse or a touch screen as the
// finger, frames paced at the game's target rate.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/FrameDriver.h"

namespace engine {
class World;
}

namespace Kelvarro {

struct WindowRunOptions {
    int width = 540;  // the window's size; the game keeps 9:16 inside it
    int height = 960;
    bool fullscreen = false;
    std::optional<int64_t> frames;  // stop after this many frames
    // Written when the run ends: a PNG of the last rendered frame.
    std::string screenshotPath;
    // Step a manual clock by 1 / fps per frame and skip the pacing: the same frames every run,
    // for screenshots and recordings. Off, the game runs on the real clock.
    bool fixedStep = false;
    int fps = 60;
    bool trace = false;  // the trace line of each frame that changed, on standard output
};

// Reads "WxH" (for example "540x960"); false for anything else or a side under 64.
bool ParseWindowSize(const std::string& text, int* width, int* height);

// Opens the window and plays until the player closes it, the game quits, `frames` have run or
// every driver is finished (and a few frames more, see FrameStepSettings).
// Returns the exit code: 0; 2 when there is no display (one line on stderr says how to run
// headless); 1 when the window or its renderer cannot start.
int RunWindow(const WindowRunOptions& options, std::vector<std::unique_ptr<FrameDriver>>& drivers);

}  // namespace Kelvarro
