#pragma once
// What the player drew, worn by the warrior: when it first shows, it copies the strokes of the
// drawing area, each stroke a line of its own, fitted into its node's square from -0.5 to 0.5
// (x across, y up; the node's scale gives the emblem its size). The drawing changes nothing in
// the duel; it stays on the warrior to the level's end.
#include "engine/Component.h"
#include "engine/Math.h"

namespace Kelvarro {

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
