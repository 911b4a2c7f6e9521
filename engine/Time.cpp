/*
 * Serves the clocks from the TimeState of the current world, so a world must exist before they are
 * read, while the calendar needs no world and comes from the system or a source set in its place.
 */
#include "engine/Time.h"

#include <ctime>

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
// A negative scale is stored as 0, so game time stops rather than running backwards.
void SetTimeScale(float scale) {
    S().timeScale = scale < 0 ? 0 : scale;
}
float FixedDeltaTime() {
    return S().fixedDeltaTime;
}
int64_t FrameCount() {
    return S().frameCount;
}

static std::function<CalendarTime()>& LocalNowSource() {
    static std::function<CalendarTime()> source;
    return source;
}
CalendarTime LocalNow() {
    if (LocalNowSource()) return LocalNowSource()();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}
void SetLocalNowSource(std::function<CalendarTime()> source) {
    LocalNowSource() = std::move(source);
}
}  // namespace engine::Time
