#include "app/FrameStep.h"

#include <cstdio>

#include "app/Game.h"
#include "app/Trace.h"
#include "engine/Application.h"
#include "engine/World.h"

namespace Kelvarro {

namespace {

// This frame's trace line, when anything the trace follows changed. Each line goes out whole
// at once: a reader of a file or a pipe never sees half a line, nor waits for a block to fill.
void PrintTrace(engine::World& world) {
    const engine::TimeState& t = world.GetTime();
    if (auto line = Trace::Sample(t.frameCount, t.time, t.realtimeSinceStartup)) {
        line->push_back('\n');
        std::fwrite(line->data(), 1, line->size(), stdout);
        std::fflush(stdout);
    }
}

}  // namespace

FrameStep::FrameStep(Game& game, std::vector<std::unique_ptr<FrameDriver>>& drivers,
                     FrameStepSettings settings)
    : _game(game), _drivers(drivers), _settings(settings) {
    if (_settings.frames && *_settings.frames <= 0) _over = true;
}

bool FrameStep::Step() {
    if (_over) return false;
    engine::World& world = _game.World();
    if (_input && !_input(world)) {
        _over = true;
        return false;
    }
    const int64_t frame = ++_frame;
    for (auto& d : _drivers) d->BeforeFrame(world, frame);
    _game.Step(_settings.seconds);
    for (auto& d : _drivers) d->AfterFrame(world, frame);
    if (_settings.trace) PrintTrace(world);
    if (_present) _present(world);

    // A driver that never ends (a script beside the built-in player) does not hold the run.
    bool finished = false, unfinished = false;
    for (auto& d : _drivers) {
        if (!d->Ends()) continue;
        finished = true;
        unfinished = unfinished || !d->Finished();
    }
    finished = finished && !unfinished;
    if (finished && _settled++ >= _settings.settleFrames) _over = true;
    if (_settings.frames && frame >= *_settings.frames) _over = true;
    if (engine::Application::QuitRequested()) _over = true;
    return !_over;
}

bool FrameStep::Report() {
    bool passed = true;
    for (auto& d : _drivers) passed = d->Report() && passed;
    return passed;
}

}  // namespace Kelvarro
