#pragma once
// What the desktop shows on top of the game for the outside services: the advertisement the
// ad simulator is showing (full screen, with its close control), its banner, and the current
// toast message. The simulator and the toasts keep them as plain data; this draws them. (The
// store's sheet is the store's own UI canvas, drawn with the game's.)
#include <vector>

#include "engine/ui/UiGeometry.h"
#include "platform/sdl/GlRenderer.h"

namespace Kelvarro {

// What the overlays draw this frame, in pixels of the game's picture, in order; and where the
// controls a player presses are, for the tests of their size.
struct OverlayDraws {
    struct Draw {
        bool isText = false;
        platform::sdl::UiQuad quad;
        platform::sdl::TextDraw text;
    };
    std::vector<Draw> draws;
    std::vector<engine::UiRect> controls;
    void Add(const platform::sdl::UiQuad& q) { draws.push_back({false, q, {}}); }
    void Add(const platform::sdl::TextDraw& t) { draws.push_back({true, {}, t}); }
};

OverlayDraws ServiceOverlayDraws(platform::sdl::GlRenderer& renderer, int width, int height);
void DrawServiceOverlays(platform::sdl::GlRenderer& renderer, int width, int height);

}  // namespace Kelvarro
