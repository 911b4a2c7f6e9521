#pragma once

namespace Kelvarro {
// `--trace` keys for the splash, the loading overlay and the popup shield: whether each is
// active and the alpha of its image.
void AddOverlayTraceKeys();
// `store`: what the store's sheet shows, null while it is down, "confirm" while it asks to pay,
// "owned" while it says the player owns the product already.
void AddStoreTraceKeys();
}  // namespace Kelvarro
