/*
 * Reads clock values from the current world, which World::Tick refreshes, so a world must exist
 * before any call.
 */
#include "engine/Time.h"

#include "engine/World.h"

namespace engine::Time {
static TimeState& S() {
    return World::Current().GetTime();
}
float DeltaTime() {
    return S().inFixedStep ? S().fixedDeltaTime : S().deltaTime;
}
float UnscaledDeltaTime() {
    return S().unscaledDeltaTime;
}
float GetTime() {
    return static_cast<float>(S().time);
}
float RealtimeSinceStartup() {
    return S().realtimeSinceStartup;
}
float SmoothDeltaTime() {
    return S().smoothDeltaTime;
}
float TimeScale() {
    return S().timeScale;
}
// A negative scale becomes 0, which stops game time; the next Tick is the first to use the new
// value.
void SetTimeScale(float scale) {
    S().timeScale = scale < 0 ? 0 : scale;
}
float FixedDeltaTime() {
    return S().fixedDeltaTime;
}
int64_t FrameCount() {
    return S().frameCount;
}
}  // namespace engine::Time
