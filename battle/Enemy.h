#pragma once
// The enemy warrior: holds its weapon from the start of the level and, once the duel is open,
// acts every timeDelayAttack seconds of unpaused time, throwing one time in three. With a range
// authored, each wait is drawn anew from it, so the enemy's rhythm cannot be learnt by heart;
// but the last `windUp` seconds of every wait show, so a player sees each action coming.
#include <optional>

#include "battle/Warrior.h"

namespace Kelvarro {

class Enemy : public Warrior {
  public:
    // Authored.
    int indexWeapon = 3;
    float timeDelayAttack = 3;
    // When timeDelayMax is above 0, each wait (the first one included) is drawn from
    // [timeDelayMin, timeDelayMax] instead.
    float timeDelayMin = 0;
    float timeDelayMax = 0;
    // The last seconds of each wait, in which the enemy winds up where the player can see it.
    float windUp = 0.5f;

    float XForward() const { return xForward; }
    float Time() const { return time; }
    // Seconds of unpaused duel time left before the enemy acts, while it winds up (the last
    // `windUp` seconds of its wait, and 0 while it lets its own last action pass first);
    // nothing otherwise, before the duel and once the level is over.
    std::optional<float> Cue() const;

    void Attack();
    void Throw();
    void Start() override;
    void Update() override;
    void Dead() override;

  private:
    void DrawDelay();

    float time = 0;  // seconds counted toward the next action
};

}  // namespace Kelvarro
