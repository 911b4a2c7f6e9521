#include "platform/sdl/FramePacer.h"

#include <SDL.h>

#include <algorithm>

namespace platform::sdl {

double FramePacer::WaitBeforeNextFrame(double now, int targetFrameRate) {
    int fps = targetFrameRate > 0 ? targetFrameRate : DefaultFrameRate;
    if (_vsync && _refreshRate > 0 && _refreshRate <= fps + 1) {
        _next = -1;
        return 0;
    }
    double period = 1.0 / fps;
    if (_next < 0) _next = now;
    _next += period;
    // A frame that ran long starts the count again rather than rushing to catch up.
    if (_next < now - period) _next = now;
    return std::max(0.0, _next - now);
}

void FramePacer::Pace(int targetFrameRate) {
    auto seconds = [] {
        return static_cast<double>(SDL_GetPerformanceCounter()) /
               static_cast<double>(SDL_GetPerformanceFrequency());
    };
    double start = seconds();
    double wait = WaitBeforeNextFrame(start, targetFrameRate);
    if (wait <= 0) return;
    double until = start + wait;
    // Sleep most of the way, then give up the processor in small steps; sleeps overshoot.
    if (wait > 0.002) SDL_Delay(static_cast<Uint32>((wait - 0.0015) * 1000));
    while (seconds() < until) SDL_Delay(0);
}

}  // namespace platform::sdl
