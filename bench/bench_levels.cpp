// How hard the levels are: the built-in player (--autoplay, which plays every level the same
// way) plays from level 1 on, a fresh profile for each seed, until it has won level 50 (or has
// finished 600 levels), and every finished level counts as a win or a loss of the level the
// profile was at. The counters are the share of wins by band of levels, over every seed; the
// label lists the attempts. Not a timing: it runs once.
//   KELVARRO_BENCH_SEEDS=N   play N seeds (1 to N) instead of 5
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/Game.h"
#include "battle/Gameplay.h"
#include "data/Profile.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Random.h"

namespace {

namespace fs = std::filesystem;

constexpr int LastLevel = 50;
constexpr int MostFinished = 600;

struct Band {
    int from, to;
    const char* name;
};
constexpr std::array<Band, 5> Bands{
    {{1, 10, "1_10"}, {11, 20, "11_20"}, {21, 30, "21_30"}, {31, 40, "31_40"}, {41, 50, "41_50"}}};

int Seeds() {
    if (const char* env = std::getenv("KELVARRO_BENCH_SEEDS"))
        if (int n = std::atoi(env); n > 0) return n;
    return 5;
}

struct Tally {
    std::array<int, LastLevel + 1> wins{}, attempts{};
    std::array<std::vector<int>, LastLevel + 1> frames;  // each attempt's length
};

// One seed: a fresh data folder, level 1, the built-in player until level 50 is won.
void PlaySeed(uint64_t seed, Tally& tally) {
    const fs::path folder = fs::temp_directory_path() /
                            ("kelvarro-bench-levels-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    engine::Application::SetPersistentDataPath(folder.string());
    {
        engine::Random::InitState(seed);
        Kelvarro::Game game;
        Kelvarro::Autoplay player(std::nullopt, nullptr);
        const Kelvarro::Gameplay* battle = nullptr;
        int level = 1;
        size_t seen = 0;
        for (int64_t frame = 1; player.FinishedLevels() < MostFinished; ++frame) {
            player.BeforeFrame(game.World(), frame);
            game.Step();
            player.AfterFrame(game.World(), frame);
            if (Kelvarro::Gameplay::Instance() != battle) {
                battle = Kelvarro::Gameplay::Instance();
                if (Kelvarro::Profile* profile = Kelvarro::Profile::Instance())
                    level = profile->Level();
            }
            if (player.Lines().size() == seen) continue;
            seen = player.Lines().size();
            if (level > LastLevel) break;
            const std::string& line = player.Lines().back();
            const bool won = line.find(": win") != std::string::npos;
            const size_t after = line.find(" after ");
            if (after != std::string::npos)
                tally.frames[level].push_back(std::atoi(line.c_str() + after + 7));
            ++tally.attempts[level];
            if (won) ++tally.wins[level];
            if (won && level == LastLevel) break;
        }
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}

void LevelWinRates(benchmark::State& state) {
    engine::LogCapture quiet;
    if (!std::getenv("KELVARRO_ASSETS"))
        engine::Application::SetAssetsPath(KELVARRO_BINARY_DIR "/assets");
    engine::Application::SetHeadless(true);
    Tally tally;
    const int seeds = Seeds();
    for (auto _ : state)
        for (int seed = 1; seed <= seeds; ++seed) PlaySeed(static_cast<uint64_t>(seed), tally);
    std::string label = std::to_string(seeds) + " seeds; attempts by band:";
    for (const Band& band : Bands) {
        int wins = 0, attempts = 0;
        std::vector<int> frames;
        for (int level = band.from; level <= band.to; ++level) {
            wins += tally.wins[level];
            attempts += tally.attempts[level];
            frames.insert(frames.end(), tally.frames[level].begin(), tally.frames[level].end());
        }
        std::sort(frames.begin(), frames.end());
        const double p50 = frames.empty() ? 0 : frames[frames.size() / 2] / 60.0;
        const double p90 = frames.empty() ? 0 : frames[frames.size() * 9 / 10] / 60.0;
        state.counters[std::string("p50_s_") + band.name] = p50;
        state.counters[std::string("win_pct_") + band.name] =
            attempts ? 100.0 * wins / attempts : 0;
        char part[64];
        std::snprintf(part, sizeof part, " %d-%d %d/%d;", band.from, band.to, wins, attempts);
        label += part;
        std::fprintf(
            stderr,
            "levels %2d-%2d: %3d wins of %3d (%.0f %%), a level lasts %.0f s (p90 %.0f s)\n",
            band.from, band.to, wins, attempts, attempts ? 100.0 * wins / attempts : 0.0, p50, p90);
    }
    label.pop_back();
    state.SetLabel(label);
}
BENCHMARK(LevelWinRates)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
