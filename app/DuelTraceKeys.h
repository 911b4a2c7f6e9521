#pragma once

namespace Kelvarro {
// The duel's keys: both warriors' x positions, their fighters' poses and pause flags, the duel
// buttons' enabled states and the result text.
void AddDuelTraceKeys();
}  // namespace Kelvarro
