#pragma once
#include <cmath>

namespace Kelvarro {

class MathUtils {
  public:
    // An angle in degrees wrapped into 0..360, both ends kept: 360 stays 360.
    static float Clamp360(float angle) {
        // Far from the circle, steps of 360 would take ages, and once 360 is below the float's
        // resolution they would never end. The remainder is exact, so below 2^27 (where each
        // step is exact too) it lands where the steps would: whole turns forward give 360,
        // whole turns back give 0 (not -0). An infinite angle has no place: NaN.
        if (std::fabs(angle) > 1e6f) {
            const float rest = std::fmod(angle, 360.0f);
            angle = rest == 0 && angle > 0 ? 360.0f : rest + 0.0f;
        }
        while (angle < 0) angle += 360;
        while (angle > 360) angle -= 360;
        return angle;
    }
};

}  // namespace Kelvarro
