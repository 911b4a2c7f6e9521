/*
 * Plays whole levels with the autoplayer in charge and checks that one seed gives the same result
 * lines on a second run. Each run seeds the shared random state, then builds its own game and
 * steps it between the autoplayer's two hooks until that reports it is finished.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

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
    // The default cap is 60 * 60 * 10 = 36000 frames; a run that reaches it returns the lines
    // gathered so far.
    for (int frame = 1; frame <= maxFrames && !autoplay.Finished(); ++frame) {
        autoplay.BeforeFrame(game.World(), frame);
        game.Step();
        autoplay.AfterFrame(game.World(), frame);
    }
    return autoplay.Lines();
}

TEST(DuelAutoplayTest, PlaysFiveLevelsTheSameWayTwice) {
    auto lines = PlayLevels(5, 7);
    ASSERT_EQ(lines.size(), 5u);
    const std::regex form(R"(level (\d): (win|loss) after \d+ frames)");
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, form)) << lines[i];
        EXPECT_EQ(m[1], std::to_string(i + 1));
    }
    EXPECT_EQ(PlayLevels(5, 7), lines);
}

}  // namespace
}  // namespace Kelvarro
