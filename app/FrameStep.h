#pragma once
// One frame of the program, the same on every platform: the input source, the drivers before
// the game's step, the step itself, the drivers after, the trace line, the picture, and the
// check whether the run is over. The platform only decides when a frame runs: the headless
// loop as fast as it can, the window loop paced to the display, a browser from its main-loop
// callback. Nothing here loops or waits, and every bit of the run's state lives in the object.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/FrameDriver.h"

namespace engine {
class World;
}

namespace Kelvarro {

class Game;

struct FrameStepSettings {
    std::optional<int64_t> frames;  // the run ends after this many frames
    double seconds = 1.0 / 60.0;  // the manual clock's advance per frame (a real clock ignores it)
    bool trace = false;           // print the trace line of each frame that changed
    // Frames still run once every driver is finished, so that what the last level set off (the
    // played-game count and the save after it) lands before the run ends.
    int settleFrames = 3;
};

class FrameStep {
  public:
    FrameStep(Game& game, std::vector<std::unique_ptr<FrameDriver>>& drivers,
              FrameStepSettings settings);

    // Runs first in every frame (events of a window); false ends the run at once.
    void SetInput(std::function<bool(engine::World&)> input) { _input = std::move(input); }
    // Runs after the trace line: puts the frame on screen.
    void SetPresent(std::function<void(engine::World&)> present) { _present = std::move(present); }

    // Runs one frame; false once the run is over, after this frame or before it (then nothing
    // runs).
    bool Step();
    // When the run ends: every driver's report; false when one found the run failed.
    bool Report();
    // Frames run so far; the next frame's number is one more.
    int64_t Frames() const { return _frame; }

  private:
    Game& _game;
    std::vector<std::unique_ptr<FrameDriver>>& _drivers;
    FrameStepSettings _settings;
    std::function<bool(engine::World&)> _input;
    std::function<void(engine::World&)> _present;
    int64_t _frame = 0;
    int _settled = 0;
    bool _over = false;
};

}  // namespace Kelvarro
