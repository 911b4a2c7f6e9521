#pragma once
// A hidden 540 x 960 window on SDL's offscreen driver (Mesa's software rasteriser here) with
// the renderer ready, for the benchmarks that draw the game. Open it once per program:
// contexts are slow to make on the software rasteriser.
#include <cstdlib>
#include <string>

#include "engine/Application.h"
#include "platform/sdl/GlRenderer.h"
#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SdlWindow.h"

namespace bench {

struct OffscreenRenderer {
    platform::sdl::SdlVideo video;
    platform::sdl::SdlWindow window;
    platform::sdl::GlRenderer renderer;
    std::string error;
    bool ready = false;

    bool Open() {
        platform::sdl::UseOffscreenDriverUnlessSet();
        if (!std::getenv("KELVARRO_ASSETS"))
            engine::Application::SetAssetsPath(KELVARRO_BINARY_DIR "/assets");
        platform::sdl::WindowOptions options;
        options.hidden = true;
        options.vsync = false;
        ready = video.Start(false, &error) && window.Open(options, &error) && renderer.Init(&error);
        return ready;
    }
};

}  // namespace bench
