#pragma once
// What the battle tells the rest of the game about a level, and the one way it is told: the
// level started (its drawing phase is up), the fight began (the duel opens) and the level ended
// (a warrior fell). The battle announces each once a level, in the frame it happens; every
// listener hears it there and then, in the order they began to listen. The battle knows none of
// them: the services count played games and report progress, the scene's own pieces pay the
// coins and move the player's level on.
//
// A listener belongs to an object: once that object is destroyed it hears nothing more, so a
// battle's own listeners go with the battle and nobody has to take them off.
#include <cstdint>
#include <functional>

namespace engine {
class Object;
}

namespace Kelvarro {

enum class LevelMoment { Start, Fight, End };

struct LevelNews {
    LevelMoment moment = LevelMoment::Start;
    uint64_t battle = 0;  // the battle scene's identity, the same from a level's start to its end
    bool won = false;     // End: the enemy fell
};

namespace LevelAnnouncer {

using Listener = std::function<void(const LevelNews&)>;

// From now on `listener` hears every announcement while `owner` lives. Main thread only.
void Listen(const engine::Object& owner, Listener listener);
// Tells every listener at once. One that throws is reported by the error boundary and the
// others still hear it; one that listens meanwhile hears the next announcement, not this one.
void Announce(const LevelNews& news);

}  // namespace LevelAnnouncer

}  // namespace Kelvarro
