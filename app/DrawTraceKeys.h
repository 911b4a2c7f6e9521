#pragma once

namespace Kelvarro {
// `--trace` keys of the drawing phase and the duel's cameras: ink, strokes (their number),
// points (of the newest stroke), touched, played, startWar, liveCamera (the name of the live
// virtual camera) and fov (the action camera's field of view).
void AddDrawTraceKeys();
}  // namespace Kelvarro
