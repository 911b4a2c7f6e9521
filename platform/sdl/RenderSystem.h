#pragma once
// The engine's renderer: at the render stage of every frame it draws what the world's cameras
// see (render-texture cameras first, then the screen's in depth order) and the UI canvases on
// top, into a picture the size of the game's area. Present() puts that picture in the window
// (all of a portrait window; the 9:16 middle of a wider one); the picture stays readable until
// the next frame, for screenshots.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ScreenCapture.h"
#include "engine/World.h"
#include "platform/sdl/GlRenderer.h"
#include "platform/sdl/SdlWindow.h"

namespace platform::sdl {

class SceneDrawer;

class RenderSystem final : public engine::System, public engine::ScreenCapturer {
  public:
    // Both must outlive the system. `window` may be null: the picture is then `width` x
    // `height` and never presented (benchmarks, tests).
    RenderSystem(GlRenderer& renderer, SdlWindow* window, int width = 540, int height = 960);
    ~RenderSystem() override;

    unsigned Stages() const override { return engine::StageBit(engine::Stage::Render); }
    void OnStage(engine::Stage stage, engine::World& world) override;
    void OnWorldShutdown(engine::World& world) override;

    // Draws the frame now (the render stage does this on its own).
    void Render(engine::World& world);
    // Shows the last picture in the window and swaps.
    void Present();
    // The last rendered picture, RGBA rows from the top; empty before the first frame.
    std::vector<uint8_t> LastFrame(int* width, int* height);
    bool WriteLastFrame(const std::string& path);
    bool CaptureScreenshot(const std::string& path) override;

    // Drawn over the UI every frame, in pixels of the game's picture (origin bottom-left): what
    // the program shows on top of the game (service overlays, messages).
    using OverlayPainter = std::function<void(GlRenderer& renderer, int width, int height)>;
    void SetOverlayPainter(OverlayPainter painter) { _overlay = std::move(painter); }

    // The size of the game's picture: the window's game viewport (PortraitViewport), or the
    // fixed size.
    Viewport GameArea() const;
    int64_t FramesRendered() const { return _frames; }
    GlRenderer& Renderer() { return _renderer; }

  private:
    GlRenderer& _renderer;
    SdlWindow* _window;
    int _width, _height;
    RenderTarget _frame;
    std::unique_ptr<SceneDrawer> _scene;
    OverlayPainter _overlay;
    int64_t _frames = 0;
};

}  // namespace platform::sdl
