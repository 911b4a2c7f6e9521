#pragma once

namespace Kelvarro {
// `--trace` keys for the splash, the loading overlay and the popup shield: whether each is
// active and the alpha of its image.
void AddOverlayTraceKeys();
}  // namespace Kelvarro
