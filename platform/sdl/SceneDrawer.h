#pragma once
// Reads the engine's render data (cameras, meshes, lines, particles, canvases) and draws it.
#include "engine/World.h"
#include "platform/sdl/GlRenderer.h"

namespace platform::sdl {

class SceneDrawer {
  public:
    explicit SceneDrawer(GlRenderer& renderer) : _renderer(renderer) {}
    // One frame into `frame`, which is `width` x `height`.
    void Draw(engine::World& world, const RenderTarget& frame, int width, int height);
    // Drops everything tied to the world's objects.
    void Forget();

  private:
    GlRenderer& _renderer;
};

}  // namespace platform::sdl
