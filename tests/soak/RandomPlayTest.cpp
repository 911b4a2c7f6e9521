#include <gtest/gtest.h>

#include "app/Game.h"
#include "app/RandomPlay.h"
#include "engine/Log.h"
#include "sdk/Services.h"
#include "tests/support/TestWorld.h"

using namespace Kelvarro;

// A shorter run than the one made by hand (kelvarro --headless --random-play --frames 100000):
// the same monkey, the same invariants.
TEST(RandomPlay, TwentyThousandFramesKeepTheInvariants) {
    Testing::TempDataDir dir;
    engine::LogCapture quiet;
    // Fresh local services for this game, gone with it, so the next test starts from nothing.
    sdk::Services::Clear();
    struct ClearServices {
        ~ClearServices() { sdk::Services::Clear(); }
    } clearAfter;
    Game game;
    RandomPlay monkey(20261223, 20000);
    int64_t frame = 0;
    while (!monkey.Finished()) {
        ++frame;
        monkey.BeforeFrame(game.World(), frame);
        ASSERT_NO_THROW(game.Step());
        monkey.AfterFrame(game.World(), frame);
    }
    EXPECT_TRUE(monkey.Violations().empty()) << monkey.Violations().front();
    EXPECT_GT(monkey.Presses(), 1000);
    EXPECT_GT(monkey.ButtonPresses(), 100);
    EXPECT_GT(monkey.BackPresses(), 50);
    EXPECT_LT(monkey.LongestActionSeconds(), RandomPlay::MaxActionSeconds);
}
