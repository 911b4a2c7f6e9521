/*
 * Checks the engine's random integers: a range whose lower end is included and upper end is not,
 * its answers for empty, reversed and very wide ranges, and the fixed sequence a fixed seed gives.
 * Range and InitState work on one shared generator, so each test seeds it before drawing.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/Random.h"

namespace {

TEST(Random, RangeCoversEveryValueEvenlyAndOnlyThose) {
    engine::Random::InitState(7);
    std::vector<int> counts(6);
    const int draws = 60000;
    for (int i = 0; i < draws; ++i) {
        int v = engine::Random::Range(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 3);
        // Adding 3 maps -3..2 onto slots 0..5; the assertions above end the test before a stray
        // value could index outside the vector.
        ++counts[static_cast<size_t>(v + 3)];
    }
    // 60000 / 6 = 10000 draws are expected of each value, give or take 60000 / 60 = 1000.
    for (int c : counts) EXPECT_NEAR(c, draws / 6, draws / 60);
}

TEST(Random, RangeAtTheEdgesOfInt) {
    engine::Random::InitState(3);
    EXPECT_EQ(engine::Random::Range(5, 5), 5);
    // A reversed range is treated like an empty one and yields its first argument.
    EXPECT_EQ(engine::Random::Range(5, 2), 5);
    EXPECT_EQ(engine::Random::Range(INT_MAX - 1, INT_MAX), INT_MAX - 1);
    bool negative = false, positive = false;
    for (int i = 0; i < 64; ++i) {
        int v = engine::Random::Range(INT_MIN, INT_MAX);
        EXPECT_LT(v, INT_MAX);
        (v < 0 ? negative : positive) = true;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(Random, SeedSevenGivesTheSameNumbersOnEveryPlatform) {
    // The draws depend on the 64-bit engine alone, which the standard defines exactly, and on
    // our own reduction; the standard distributions would give other numbers on other libraries.
    engine::Random::InitState(7);
    std::vector<int> drawn;
    for (int i = 0; i < 8; ++i) drawn.push_back(engine::Random::Range(0, 1000));
    EXPECT_EQ(drawn, (std::vector<int>{15, 250, 878, 46, 421, 428, 609, 918}));
    std::mt19937_64 gen(7);
    EXPECT_EQ(engine::Random::Below(gen, 1000003), 638189u);
    EXPECT_EQ(engine::Random::Below(gen, 0), 0u);
    double u = engine::Random::Unit(gen);
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 1.0);
}

}  // namespace
