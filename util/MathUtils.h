#pragma once

namespace Kelvarro {

class MathUtils {
  public:
    // An angle in degrees wrapped into 0..360, both ends kept: 360 stays 360.
    static float Clamp360(float angle) {
        while (angle < 0) angle += 360;
        while (angle > 360) angle -= 360;
        return angle;
    }
};

}  // namespace Kelvarro
