#include "app/HeadlessRun.h"

#include <cstdio>

#include "app/Game.h"
#include "platform/sdl/audio/OpenAlAudio.h"

namespace Kelvarro {

int RunHeadless(const FrameStepSettings& settings,
                std::vector<std::unique_ptr<FrameDriver>>& drivers) {
    // Headless runs still sound when a device is there (or write to OpenAL's wave driver).
    platform::sdl::UseOpenAlAudio();
    Game game;
    FrameStep step(game, drivers, settings);
    while (step.Step()) {
    }
    game.Quit();
    const bool passed = step.Report();
    std::fflush(stdout);
    return passed ? 0 : 1;
}

}  // namespace Kelvarro
