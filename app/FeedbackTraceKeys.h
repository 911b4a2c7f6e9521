#pragma once

namespace Kelvarro {
// What the player hears and feels: the music playing now, and the vibration asked for.
void AddFeedbackTraceKeys();
}  // namespace Kelvarro
