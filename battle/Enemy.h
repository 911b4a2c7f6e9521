#pragma once
// The enemy warrior: holds its weapon from the start of the level and, once the duel is open,
// acts every timeDelayAttack seconds of unpaused time, throwing one time in three.
#include "battle/Warrior.h"

namespace Kelvarro {

class Enemy : public Warrior {
  public:
    // Authored.
    int indexWeapon = 3;
    float timeDelayAttack = 3;

    float XForward() const { return xForward; }
    float Time() const { return time; }

    void Attack();
    void Throw();
    void Start() override;
    void Update() override;
    void Dead() override;

  private:
    float time = 0;  // seconds counted toward the next action
};

}  // namespace Kelvarro
