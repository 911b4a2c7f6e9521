/*
 * Pins both ends, then shapes the progress between them with one polynomial per curve.
 */
#include "engine/tween/Ease.h"

namespace engine {

float Evaluate(Ease ease, float t, float s) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::OutQuad:
            return -t * (t - 2);
        case Ease::InQuad:
            return t * t;
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::InBack:
            // Dips below 0 first: t = 0.5 with s = 1.70158 gives about -0.088.
            return t * t * ((s + 1) * t - s);
        case Ease::OutBack: {
            float u = t - 1;
            return u * u * ((s + 1) * u + s) + 1;
        }
    }
    return t;
}

}  // namespace engine
