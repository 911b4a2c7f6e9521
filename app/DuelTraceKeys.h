#pragma once

namespace Kelvarro {
// The duel's keys: both warriors' x positions, their fighters' poses and pause flags, the duel
// buttons' enabled states and the result text.
void AddDuelTraceKeys();
// What a player reads of the duel, added after every other key (keys are only ever appended):
// the enemy's wind-up (`enemyCue`) and the reach of the player's weapon (`playerReach`).
void AddDuelReadingTraceKeys();
}  // namespace Kelvarro
