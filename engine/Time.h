#pragma once
// The three clocks: game time (scaled), real time since start (float seconds) and the smoothed
// frame time; all read from the current world. And the device's calendar, for what the player
// may read the date of (a save's first start, the name of a damaged file kept aside).
#include <cstdint>
#include <functional>

namespace engine {

struct TimeState {
    float deltaTime = 0;          // game time of this frame
    float unscaledDeltaTime = 0;  // real time of this frame
    double time = 0;              // game time since start
    float realtimeSinceStartup = 0;
    float smoothDeltaTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    int64_t frameCount = 0;
    bool inFixedStep = false;
    // Game time stands still (the game is paused, see GamePause); real time runs on.
    bool clockHeld = false;
};

// A date and a time of day in the device's own time zone.
struct CalendarTime {
    int year = 1, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    bool operator==(const CalendarTime&) const = default;
};

namespace Time {
float DeltaTime();  // the fixed step inside FixedUpdate, as the game expects
float UnscaledDeltaTime();
float GetTime();
float RealtimeSinceStartup();
float SmoothDeltaTime();
float TimeScale();
void SetTimeScale(float scale);
float FixedDeltaTime();
int64_t FrameCount();

// The calendar now, from the system clock unless a test has set a source. Any thread.
CalendarTime LocalNow();
void SetLocalNowSource(std::function<CalendarTime()> source);  // empty: the system clock
}  // namespace Time

}  // namespace engine
