#pragma once
// The enemy warrior: holds its weapon from the start of the level and, once the duel is open,
// acts every timeDelayAttack seconds of unpaused time, throwing one time in three. With a range
// authored, each wait is drawn anew from it, so the enemy's rhythm cannot be learnt by heart.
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

    float XForward() const { return xForward; }
    float Time() const { return time; }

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
