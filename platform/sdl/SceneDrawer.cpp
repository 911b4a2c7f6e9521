#include "platform/sdl/SceneDrawer.h"

namespace platform::sdl {

void SceneDrawer::Draw(engine::World& /*world*/, const RenderTarget& frame, int width, int height) {
    _renderer.BindTarget(&frame, {0, 0, width, height});
    _renderer.Clear({0.55f, 0.78f, 0.95f, 1});
}

void SceneDrawer::Forget() {}

}  // namespace platform::sdl
