#include <gtest/gtest.h>

#include "app/Autoplay.h"
#include "app/Game.h"
#include "engine/Random.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro {
namespace {

std::vector<std::string> PlayLevels(int levels, uint64_t seed, int maxFrames = 60 * 60 * 10) {
    engine::Random::InitState(seed);
    Testing::TempDataDir data;
    Game game;
    Autoplay autoplay(levels, nullptr);
    for (int frame = 1; frame <= maxFrames && !autoplay.Finished(); ++frame) {
        autoplay.BeforeFrame(game.World(), frame);
        game.Step();
        autoplay.AfterFrame(game.World(), frame);
    }
    return autoplay.Lines();
}

TEST(DuelAutoplayTest, PlaysLevelsToTheirEnd) {
    auto lines = PlayLevels(3, 7);
    ASSERT_EQ(lines.size(), 3u);
}

}  // namespace
}  // namespace Kelvarro
