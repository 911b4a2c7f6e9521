#pragma once
// The game without a window, on a manual clock: as many frames as the run asks for, as fast as
// they come.
#include <memory>
#include <vector>

#include "app/FrameDriver.h"
#include "app/FrameStep.h"

namespace Kelvarro {

// Plays until the frames run out, every driver is finished or the game quits; returns the exit
// code: 1 when a driver's report found the run failed, else 0.
int RunHeadless(const FrameStepSettings& settings,
                std::vector<std::unique_ptr<FrameDriver>>& drivers);

}  // namespace Kelvarro
