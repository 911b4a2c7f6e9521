/*
 * Gives render tests one shared hidden window and the means to compare the pixels drawn in it. A
 * test takes the window from Get, clears it with Begin, draws, and then has Read copy the result
 * into a Picture. Lookups work on that copy, so later drawing does not alter them.
 */
#include "tests/render/RenderFixture.h"

#include <cstdlib>
#include <filesystem>

#include "platform/sdl/PngWriter.h"

namespace render_test {

Rgba Picture::Pixel(int x, int yFromBottom) const {
    // Outside the picture the result is all zeros, which a comparison with black would accept.
    if (x < 0 || x >= width || yFromBottom < 0 || yFromBottom >= height) return {};
    // Rows are stored from the top, so y is flipped. In a 540 x 960 picture (5, 5) is in row 954
    // and starts at byte (954 * 540 + 5) * 4 = 2060660.
    size_t i = (static_cast<size_t>(height - 1 - yFromBottom) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

int Picture::Count(int x, int y, int w, int h, engine::Color color, int tolerance) const {
    int n = 0;
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx)
            if (Near(Pixel(xx, yy), color, tolerance)) ++n;
    return n;
}

void Dump(const Picture& picture, const std::string& name) {
    const char* dir = std::getenv("KELVARRO_RENDER_DUMP");
    if (!dir || !*dir || picture.rgba.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    platform::sdl::WritePng(std::string(dir) + "/" + name + ".png", picture.width, picture.height,
                            picture.rgba);
}

Picture LastFrame(platform::sdl::RenderSystem& render, const std::string& name) {
    Picture p;
    p.rgba = render.LastFrame(&p.width, &p.height);
    Dump(p, name);
    return p;
}

bool Near(Rgba p, engine::Color c, int tolerance) {
    auto close = [&](int v, float f) {
        // Rounds the expected channel to the nearest whole value before comparing, so 0.9 becomes
        // 230.
        return std::abs(v - static_cast<int>(f * 255 + 0.5f)) <= tolerance;
    };
    // Alpha is not compared.
    return close(p.r, c.r) && close(p.g, c.g) && close(p.b, c.b);
}

::testing::AssertionResult IsNear(Rgba p, engine::Color c, int tolerance) {
    if (Near(p, c, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << p.r << ", " << p.g << ", " << p.b << ") is not near ("
           << static_cast<int>(c.r * 255) << ", " << static_cast<int>(c.g * 255) << ", "
           << static_cast<int>(c.b * 255) << ")";
}

OffscreenWindow& OffscreenWindow::Get() {
    static OffscreenWindow* instance = new OffscreenWindow();  // lives until exit with the context
    // A window run in an earlier test took the current context with it.
    if (instance->_ready) instance->_window.MakeCurrent();
    return *instance;
}

OffscreenWindow::OffscreenWindow() {
    platform::sdl::UseOffscreenDriverUnlessSet();
    // Each step needs the one before it. The first failure leaves _ready false and the reason in
    // _error.
    if (!_video.Start(false, &_error)) return;
    platform::sdl::WindowOptions options;
    options.hidden = true;
    options.vsync = false;
    if (!_window.Open(options, &_error)) return;
    if (!_renderer.Init(&_error)) return;
    _ready = true;
}

void OffscreenWindow::Begin(engine::Color clear) {
    _renderer.BindTarget(nullptr, _window.GameViewport());
    _renderer.Clear(clear);
}

Picture OffscreenWindow::Read() {
    Picture p;
    // The size follows the viewport bound at the time of the call.
    auto vp = _renderer.CurrentViewport();
    p.width = vp.width;
    p.height = vp.height;
    p.rgba = _renderer.ReadPixels();
    return p;
}

}  // namespace render_test
