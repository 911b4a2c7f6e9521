#pragma once
// A hidden 540 x 960 window on SDL's offscreen driver with the renderer ready, and helpers to
// look at the pixels it drew.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "platform/sdl/GlRenderer.h"
#include "platform/sdl/RenderSystem.h"
#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SdlWindow.h"

namespace render_test {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

// Pixels read back from the renderer, rows from the top; Pixel(x, y) counts y from the bottom
// as the game's screen does.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    Rgba Pixel(int x, int yFromBottom) const;
    // Number of pixels in the rectangle (bottom-left origin) close to `color` within `tolerance`
    // on every channel.
    int Count(int x, int y, int w, int h, engine::Color color, int tolerance = 24) const;
};

// With KELVARRO_RENDER_DUMP set to a folder, render tests leave their frames there as PNGs
// (`name`.png), to look at what a failing test saw.
void Dump(const Picture& picture, const std::string& name);
// The frame the render system drew last, dumped under `name` as above.
Picture LastFrame(platform::sdl::RenderSystem& render, const std::string& name);

bool Near(Rgba p, engine::Color c, int tolerance = 24);
::testing::AssertionResult IsNear(Rgba p, engine::Color c, int tolerance = 24);

// Leak checking stays on for this program: the window is never closed, so the GL driver stays
// loaded until exit. A test that shuts the video down while no other window holds the driver
// unloads Mesa's modules, and the kilobytes they keep would be reported as leaks with frames
// nobody can resolve: such a test opens this window first (see WindowRunTest.cpp).
class OffscreenWindow {
  public:
    // Opens once per process: creating GL contexts again and again is slow on the software
    // rasteriser.
    static OffscreenWindow& Get();
    platform::sdl::SdlWindow& Window() { return _window; }
    platform::sdl::GlRenderer& Renderer() { return _renderer; }
    bool Ready() const { return _ready; }
    const std::string& Error() const { return _error; }
    // Binds the window and clears it.
    void Begin(engine::Color clear);
    Picture Read();

  private:
    OffscreenWindow();
    platform::sdl::SdlVideo _video;
    platform::sdl::SdlWindow _window;
    platform::sdl::GlRenderer _renderer;
    bool _ready = false;
    std::string _error;
};

}  // namespace render_test

#define REQUIRE_RENDERER()                                         \
    do {                                                           \
        ASSERT_TRUE(::render_test::OffscreenWindow::Get().Ready()) \
            << ::render_test::OffscreenWindow::Get().Error();      \
    } while (0)
