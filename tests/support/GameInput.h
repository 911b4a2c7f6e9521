#pragma once
// A player's hands on the whole running game, for tests that play it.
namespace engine {
class Component;
}

namespace Kelvarro {
class Game;
}

namespace Kelvarro::Testing {

// A tap on a UI element as a finger makes it: down at its middle this frame, up the next.
void Tap(Game& game, const engine::Component& element);
// The built-in player plays until the duel is open; false when it did not open in `frames`.
bool PlayIntoTheDuel(Game& game, int frames = 900);

}  // namespace Kelvarro::Testing
