#pragma once
// SDL's video system, started once for the window and stopped with it.
#include <string>

namespace platform::sdl {

class SdlVideo {
  public:
    SdlVideo() = default;
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

    // Starts video (and events). With `requireDisplay`, a run that would only find SDL's
    // offscreen or dummy driver, without SDL_VIDEODRIVER asking for it, counts as having no
    // display: a player would otherwise get a window nobody sees.
    bool Start(bool requireDisplay, std::string* error);
    void Stop();
    bool Started() const { return _started; }
    const std::string& DriverName() const { return _driver; }

  private:
    bool _started = false;
    std::string _driver;
};

// For render tests and benchmarks: SDL's offscreen driver (Mesa's software rasteriser) unless
// SDL_VIDEODRIVER already names one.
void UseOffscreenDriverUnlessSet();

}  // namespace platform::sdl
