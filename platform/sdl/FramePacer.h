#pragma once
// Keeps the loop at the game's target frame rate. When vsync already holds the swap to the
// display's refresh and that refresh is no faster than the target, the swap does the pacing;
// otherwise the loop sleeps until the frame's slot. Without a target the game runs at 60.
namespace platform::sdl {

class FramePacer {
  public:
    static constexpr int DefaultFrameRate = 60;

    // `refreshRate` is the display's (0 when unknown); vsync tells whether swaps wait for it.
    void Configure(bool vsync, int refreshRate) {
        _vsync = vsync;
        _refreshRate = refreshRate;
    }
    // Seconds to wait at time `now` (seconds) before the next frame may start. Call once per
    // frame, after the swap; the deadline it returns is remembered.
    double WaitBeforeNextFrame(double now, int targetFrameRate);
    // Blocks for WaitBeforeNextFrame on the real clock.
    void Pace(int targetFrameRate);

  private:
    bool _vsync = false;
    int _refreshRate = 0;
    double _next = -1;
};

}  // namespace platform::sdl
