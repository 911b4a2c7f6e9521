#pragma once
// The enemy's wind-up, where the player sees it: through the last seconds of each of the
// enemy's waits (its cue) the weapon is drawn back over its shoulder and a mark stands above its
// head, growing and turning from yellow to red as the moment comes. It only shows what the
// enemy's timer says; it changes nothing of the duel.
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

}  // namespace Kelvarro
