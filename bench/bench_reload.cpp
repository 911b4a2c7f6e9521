// The battle scene's reload, as next and replay ask for it: from the request to the first frame
// of the new level's drawing phase. The frames in between (the old root destroyed, the scene
// loaded and built, its components started) are all timed; `frames` counts them. Each
// iteration reloads the first level of a fresh game: the scene manager's queue grows with every
// level played (requests that wait behind a busy frame stay queued), so later reloads wait more
// frames, and the soak prints how many.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "app/Game.h"
#include "battle/Gameplay.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Random.h"

namespace {

namespace fs = std::filesystem;

// The first frame on which a battle root other than `previous` has started: its drawing phase.
bool DrawingPhaseOfANewLevel(uint64_t previous) {
    Kelvarro::Gameplay* battle = Kelvarro::Gameplay::Instance();
    return battle && battle->InstanceId() != previous && battle->HasStarted();
}

void BattleSceneReload(benchmark::State& state) {
    engine::LogCapture quiet;
    const fs::path folder = fs::temp_directory_path() /
                            ("kelvarro-bench-reload-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    engine::Application::SetPersistentDataPath(folder.string());
    int64_t frames = 0;
    for (auto _ : state) {
        engine::Random::InitState(42);
        Kelvarro::Game game;
        for (int i = 0; i < 600 && !DrawingPhaseOfANewLevel(0); ++i) game.Step();
        Kelvarro::Gameplay* battle = Kelvarro::Gameplay::Instance();
        if (!battle || !battle->HasStarted()) {
            state.SkipWithError("the first level never started");
            break;
        }
        const uint64_t previous = battle->InstanceId();
        const auto start = std::chrono::steady_clock::now();
        battle->Restart();  // what the next and replay buttons call
        int n = 0;
        do {
            game.Step();
            ++n;
        } while (!DrawingPhaseOfANewLevel(previous) && n < 600);
        const auto end = std::chrono::steady_clock::now();
        if (n >= 600) {
            state.SkipWithError("the reload never reached the drawing phase");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        frames += n;
    }
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    std::error_code ec;
    fs::remove_all(folder, ec);
}
BENCHMARK(BattleSceneReload)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
