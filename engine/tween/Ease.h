#pragma once
// Easing curves: map the linear progress of a tween (0..1) to the fraction of the change shown.
namespace engine {

enum class Ease { Linear, OutQuad, InQuad, InOutQuad, InBack, OutBack };

// The back eases swing past their ends by this much unless told otherwise.
inline constexpr float DefaultOvershoot = 1.70158f;

// Exactly 0 at t <= 0 and exactly 1 at t >= 1, whatever the curve does in between.
float Evaluate(Ease ease, float t, float overshoot = DefaultOvershoot);

}  // namespace engine
