#pragma once
// Reads the engine's render data (cameras, meshes, lines, particles, UI canvases) and draws
// it: the cameras that draw into render textures first, then the screen's cameras in depth
// order, then the canvases on top. The look of the game lives here: a sky that fades toward
// the horizon, rounded buttons with a lip, pill-shaped gauges, text with a soft shadow.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/World.h"
#include "platform/sdl/GlRenderer.h"
#include "platform/sdl/Sprites.h"

namespace engine {
class Camera;
class MeshRenderer;
class LineRenderer;
class ParticleSystem;
class RenderTexture;
struct UiDrawItem;
}  // namespace engine

namespace platform::sdl {

class TextCache;
struct TextImage;

// How a UI text is drawn: at its font size in pixels, shrunk to fit a line a little too long
// for its box (down to 70 %), and wrapped to the box's width when that is not enough.
struct TextFit {
    int pixelSize = 0;
    int wrapWidth = 0;                   // 0: one line
    int width = 0, height = 0;           // of the picture, in pixels
    const TextImage* picture = nullptr;  // the cache's, for this frame; none for empty text
};
TextFit FitText(TextCache& cache, const engine::UiDrawItem& item);

class SceneDrawer {
  public:
    explicit SceneDrawer(GlRenderer& renderer);
    ~SceneDrawer();
    // One frame into `frame`, which is `width` x `height`.
    void Draw(engine::World& world, const RenderTarget& frame, int width, int height);
    // Drops everything tied to the world's objects.
    void Forget();
    // The picture a camera drew into `texture`, or null before it drew.
    const RenderTarget* TargetOf(const engine::RenderTexture& texture) const;

  private:
    struct Renderers {
        std::vector<engine::MeshRenderer*> meshes;
        std::vector<engine::LineRenderer*> lines;
        std::vector<engine::ParticleSystem*> particles;
    };
    struct Target {
        std::weak_ptr<engine::RenderTexture> texture;
        std::unique_ptr<RenderTarget> pixels;
    };

    void DrawCamera(engine::Camera& camera, const Renderers& renderers, int width, int height);
    void DrawSky(engine::Color color, int width, int height);
    void DrawUi(engine::World& world);
    void DrawImage(const engine::UiDrawItem& item);
    void DrawText(const engine::UiDrawItem& item);
    RenderTarget* TargetFor(const std::shared_ptr<engine::RenderTexture>& texture);

    GlRenderer& _renderer;
    std::map<uint64_t, Target> _targets;  // by the texture's InstanceId
    Sprites _sprites;
    std::vector<MeshDraw> _opaque, _transparent;
};

}  // namespace platform::sdl
