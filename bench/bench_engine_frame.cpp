// One engine frame with the boot scene and the battle scene's root attached.
#include <benchmark/benchmark.h>

#include "app/Game.h"
#include "engine/Log.h"

static void EngineFrameWithBattleAttached(benchmark::State& state) {
    engine::LogCapture quiet;
    Kelvarro::Game game;
    game.StepFrames(120);  // the battle scene is loaded and attached in the first frames
    for (auto _ : state) game.Step();
    state.SetLabel("boot scene + battle root");
}
BENCHMARK(EngineFrameWithBattleAttached);
