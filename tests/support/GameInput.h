#pragma once
// A player's hands on the whole running game, for tests that play it.
#include "engine/Math.h"

namespace engine {
class Component;
}

namespace Kelvarro {
class Game;
class SettingsPopup;
}  // namespace Kelvarro

namespace Kelvarro::Testing {

// A tap on a UI element as a finger makes it: down at its middle this frame, up the next.
void Tap(Game& game, const engine::Component& element);
// A finger's drag between two screen points: down at `from`, ten moves a frame apart, up at `to`.
void Drag(Game& game, engine::Vector2 from, engine::Vector2 to);
// The back key as a player presses it: down this frame, up the next.
void PressBack(Game& game);
// Taps the level's settings button and waits until the popup has popped in; null if it has not
// within two seconds.
SettingsPopup* OpenSettings(Game& game);
// The built-in player plays until the duel is open; false when it did not open in `frames`.
bool PlayIntoTheDuel(Game& game, int frames = 900);

}  // namespace Kelvarro::Testing
