#pragma once
// What the desktop shows on top of the game for the outside services: the advertisement the
// ad simulator is showing (full screen, with its close control), its banner, and the current
// toast message. The simulator and the toasts keep them as plain data; this draws them.
namespace platform::sdl {
class GlRenderer;
}

namespace Kelvarro {

void DrawServiceOverlays(platform::sdl::GlRenderer& renderer, int width, int height);

}  // namespace Kelvarro
