// The duel's authored content: the warriors on their nodes, their bodies, weapons and hit
// effects, the dead regions at both ends of the arena and the player's quad. The warriors'
// classes bring their own authoring here; until then the nodes stay plain.
#include "content/GameplayScene.h"

namespace Kelvarro::Content {

void AuthorDuel(const GameplayNodes& /*nodes*/) {}

}  // namespace Kelvarro::Content
