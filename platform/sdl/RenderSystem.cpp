/*
 * Renders each frame into an off-screen target and, as a separate step, copies that target to the
 * window. Scene, UI and then overlay go into the same target, which screenshots read back as well.
 * Rendering has to come before presenting or reading, which otherwise have no picture to work on.
 */
#include "platform/sdl/RenderSystem.h"

#include "platform/sdl/PngWriter.h"
#include "platform/sdl/SceneDrawer.h"

namespace platform::sdl {

RenderSystem::RenderSystem(GlRenderer& renderer, SdlWindow* window, int width, int height)
    : _renderer(renderer),
      _window(window),
      _width(width),
      _height(height),
      _scene(std::make_unique<SceneDrawer>(renderer)) {}

RenderSystem::~RenderSystem() {
    // The engine's pointer is withdrawn only while it still names this object, so a capturer set
    // later stays in place.
    if (engine::ScreenCapture::Capturer() == this) engine::ScreenCapture::SetCapturer(nullptr);
}

Viewport RenderSystem::GameArea() const {
    if (_window) return _window->GameViewport();
    return {0, 0, _width, _height};
}

void RenderSystem::OnStage(engine::Stage stage, engine::World& world) {
    if (stage == engine::Stage::Render) Render(world);
}

void RenderSystem::OnWorldShutdown(engine::World& /*world*/) {
    _scene->Forget();
}

void RenderSystem::Render(engine::World& world) {
    if (!_renderer.IsReady()) return;
    Viewport area = GameArea();
    if (area.width <= 0 || area.height <= 0) return;  // minimised
    // The target is rebuilt when the area changes size. A failed Create leaves it at 0 x 0, so the
    // next frame finds a mismatch and tries again.
    if (_frame.Width() != area.width || _frame.Height() != area.height) {
        if (!_frame.Create(area.width, area.height)) return;
    }
    _scene->Draw(world, _frame, area.width, area.height);
    if (_overlay) {
        _renderer.BindTarget(&_frame, {0, 0, area.width, area.height});
        _overlay(_renderer, area.width, area.height);
    }
    _renderer.EndFrame();
    ++_frames;
}

void RenderSystem::Present() {
    if (!_window || !_frame.Framebuffer()) return;
    int dw, dh;
    _window->DrawableSize(&dw, &dh);
    Viewport area = GameArea();
    // The bars around the picture.
    _renderer.ClearWindow({0.05f, 0.06f, 0.09f, 1}, dw, dh);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _frame.Framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The window may have changed size since the picture was drawn. The copy then scales smoothly,
    // while equal sizes go over pixel for pixel.
    glBlitFramebuffer(
        0, 0, _frame.Width(), _frame.Height(), area.x, area.y, area.x + area.width,
        area.y + area.height, GL_COLOR_BUFFER_BIT,
        _frame.Width() == area.width && _frame.Height() == area.height ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    _window->Swap();
}

std::vector<uint8_t> RenderSystem::LastFrame(int* width, int* height) {
    *width = *height = 0;
    // The frame count alone is not enough: after a resize whose Create failed, frames have been
    // counted but there is no target.
    if (!_frame.Framebuffer() || _frames == 0) return {};
    _renderer.BindTarget(&_frame, {0, 0, _frame.Width(), _frame.Height()});
    *width = _frame.Width();
    *height = _frame.Height();
    return _renderer.ReadPixels();
}

bool RenderSystem::WriteLastFrame(const std::string& path) {
    int w, h;
    std::vector<uint8_t> pixels = LastFrame(&w, &h);
    if (pixels.empty()) return false;
    return WritePng(path, w, h, pixels);
}

bool RenderSystem::CaptureScreenshot(const std::string& path) {
    return WriteLastFrame(path);
}

}  // namespace platform::sdl
