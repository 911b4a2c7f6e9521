#pragma once
// What the player reads of the duel on the warriors and the ground: the enemy's wind-up before
// each action, the reach of the player's blow, and the player's drawing worn by its warrior.
// Each only shows what the duel says; none changes anything of it.
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {
class GameObject;
class MeshRenderer;
}  // namespace engine

namespace Kelvarro {

class Enemy;
class Player;

// The enemy's wind-up, where the player sees it: through the last seconds of each of the
// enemy's waits (its cue) the weapon is drawn back over its shoulder and a mark stands above its
// head, growing and turning from yellow to red as the moment comes.
class WindUpCue : public engine::Component {
  public:
    // Authored.
    engine::Ref<Enemy> enemy;
    engine::Ref<engine::GameObject> hand;  // turned back about its x axis while winding up
    engine::Ref<engine::GameObject> mark;  // shown while winding up
    std::vector<engine::Ref<engine::MeshRenderer>> markParts;  // coloured by how near it is
    float handRaise = -120;      // degrees the hand turns about its x axis, fully wound up
    float raiseSeconds = 0.15f;  // from rest to fully wound up
    engine::Color early{1, 0.85f, 0.1f, 1};
    engine::Color late{1, 0.15f, 0.1f, 1};

    // How far wound up it shows now, 0 (at rest) to 1.
    float Shown() const { return _shown; }

    void Start() override;
    void LateUpdate() override;

  private:
    engine::Vector3 _handRest;
    engine::Vector3 _markScale{1, 1, 1};
    float _shown = 0;
};

// Where the player's blow reaches: a strip across the line on the ground, the reach of the
// player's weapon ahead of its warrior. An enemy standing inside it at the blow is struck. Shown
// while the duel runs.
class ReachMarker : public engine::Component {
  public:
    // Authored.
    engine::Ref<Player> player;
    engine::Ref<engine::GameObject> strip;  // placed in the world each frame; hidden off duty
    float height = 0.03f;                   // above the ground's top

    void LateUpdate() override;
};

// What the player drew, worn by the warrior: when it first shows, it copies the strokes of the
// drawing area, each stroke a line of its own, fitted into its node's square from -0.5 to 0.5
// (x across, y up; the node's scale gives the emblem its size). It stays on the warrior to the
// level's end.
class StrokeEmblem : public engine::Component {
  public:
    // Authored.
    engine::Color ink{0.1f, 0.1f, 0.16f, 1};
    float width = 0.045f;  // of each line, in world units: thin enough for the drawing's detail

    // How many strokes it shows.
    int Strokes() const { return _strokes; }

    void Start() override;

  private:
    int _strokes = 0;
};

}  // namespace Kelvarro
