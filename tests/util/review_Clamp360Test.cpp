// Angles far from the circle: wrapping must end, and give what stepping by 360 would give.
#include <gtest/gtest.h>

#include <cmath>

#include "util/MathUtils.h"

using Kelvarro::MathUtils;

TEST(Clamp360Far, HugeAnglesWrapWithoutHanging) {
    struct Case {
        float in, out;
    };
    // 3000 turns and a half degree; 27778 turns back from -1e7; whole turns give 0, not -0.
    for (Case c : {Case{1080000.5f, 0.5f}, Case{-1079999.5f, 0.5f}, Case{-1e7f, 80},
                   Case{-3600000, 0}, Case{3600000, 360}, Case{1e6f, 280}})
        EXPECT_FLOAT_EQ(MathUtils::Clamp360(c.in), c.out) << c.in;
    EXPECT_FALSE(std::signbit(MathUtils::Clamp360(-3600000)));

    // Where one step of 360 no longer changes the float, stepping would never end.
    for (float far : {1e30f, -1e30f, 3e38f, -16777216.0f * 1024}) {
        const float a = MathUtils::Clamp360(far);
        EXPECT_GE(a, 0) << far;
        EXPECT_LE(a, 360) << far;
    }
    EXPECT_TRUE(std::isnan(MathUtils::Clamp360(INFINITY))) << "no place on the circle";
    EXPECT_TRUE(std::isnan(MathUtils::Clamp360(-INFINITY)));
    EXPECT_TRUE(std::isnan(MathUtils::Clamp360(NAN)));
}
