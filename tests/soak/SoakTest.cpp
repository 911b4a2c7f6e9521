// The long run in CI: 200 levels as a player plays them, under the sanitizers of `make test`.
// Each level must leave a valid save file holding every game played so far; the reload from
// next or replay must wait as many frames after level 200 as after level 1, with nothing
// queued ahead of it; memory after level 200 must be what it was after level 20. The summary
// prints the reload latency of every level.
//
// KELVARRO_SOAK_LEVELS=N sets another number of levels for a run by hand, KELVARRO_SOAK_FPS
// another frame rate (CI plays at 30 frames a second: the same game time and fixed steps in
// half the frames, which keeps the run inside a minute or two on two cores).
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/Log.h"
#include "engine/Random.h"
#include "tests/soak/SoakRun.h"
#include "tests/support/TestWorld.h"

// AddressSanitizer keeps freed memory in a quarantine of 256 MiB before reuse, which would
// show as resident memory growing for the first fifty levels. Even 16 MiB was still filling
// between levels 20 and 100 (5 % of resident memory, the whole bound); 2 MiB is full within the
// first level, still catches a use after free of anything freed in the last few frames, and
// lets the resident figure settle. ASAN_OPTIONS in the environment still wins.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=2";
}

using namespace Kelvarro;

namespace {

int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// The frames a reload takes: the press, the old root destroyed, the scene loaded, its
// components started.
constexpr int64_t ReloadFrames = 5;

}  // namespace

TEST(Soak, TwoHundredLevels) {
    Testing::TempDataDir dir;
    engine::LogCapture quiet;
    engine::Random::InitState(20261223);
    Soak::SoakRun run(EnvInt("KELVARRO_SOAK_FPS", 30));
    const int levels = EnvInt("KELVARRO_SOAK_LEVELS", 200);
    for (int i = 0; i < levels; ++i) {
        Soak::LevelRecord record;
        std::string error;
        ASSERT_TRUE(run.PlayLevel(&record, &error)) << error;
        ASSERT_TRUE(record.saveValid) << "the save file does not open after level " << record.level;
        ASSERT_EQ(record.savedPlays, record.level)
            << "the save lost a game after level " << record.level;
        EXPECT_LE(record.reloadFrames, ReloadFrames) << "level " << record.level;
        EXPECT_EQ(record.reloadFrames, run.Levels().front().reloadFrames)
            << "level " << record.level << "'s reload waited longer than the first level's";
        EXPECT_EQ(record.queuedAhead, 0) << "level " << record.level;
    }
    std::printf("%s", run.Summary().c_str());
    const auto& all = run.Levels();
    if (levels < 200)
        GTEST_SKIP() << "KELVARRO_SOAK_LEVELS=" << levels
                     << " plays fewer than 200 levels: the memory after level 200 was not compared"
                     << " with the memory after level 20";
    // Level 200 against level 20, also in longer runs.
    const auto& at20 = all[19];
    const auto& last = all[199];
    EXPECT_LE(last.residentBytes, at20.residentBytes * 105 / 100)
        << "resident memory grew from " << at20.residentBytes << " to " << last.residentBytes;
    EXPECT_GE(last.residentBytes, at20.residentBytes * 95 / 100);
    if (at20.heapBytes > 0) {
        EXPECT_LE(last.heapBytes, at20.heapBytes * 105 / 100)
            << "the live heap grew from " << at20.heapBytes << " to " << last.heapBytes;
    }
}
