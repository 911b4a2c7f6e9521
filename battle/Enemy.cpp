/*
 * Runs the enemy's side of the duel on one clock, `time`, which Update() advances while the duel
 * is open and unpaused. When it passes timeDelayAttack, the clock restarts, a new wait is drawn
 * and the enemy attacks or throws. Cue() reads the same clock.
 */
#include "battle/Enemy.h"

#include <algorithm>

#include "battle/Fighter.h"
#include "battle/Gameplay.h"
#include "engine/Random.h"
#include "engine/Time.h"

namespace Kelvarro {

void Enemy::Start() {
    fighter->LoadWeapon(indexWeapon);
    DrawDelay();
}

// The lower bound is held to the upper one: 4 and 3 draw from 3 to 3.
void Enemy::DrawDelay() {
    if (timeDelayMax > 0)
        timeDelayAttack = engine::Random::Range(std::min(timeDelayMin, timeDelayMax), timeDelayMax);
}

// With a wait of 3, windUp 0.5 and `time` at 2.7 it gives 0.3; at 2.4 it gives nothing.
std::optional<float> Enemy::Cue() const {
    const Gameplay* gameplay = Gameplay::Instance();
    if (!gameplay || !gameplay->IsReadyForWar() || IsDead()) return std::nullopt;
    const float left = timeDelayAttack - time;
    if (left > windUp) return std::nullopt;
    return std::max(left, 0.0f);
}

void Enemy::Update() {
    Gameplay* gameplay = Gameplay::Instance();
    if (!gameplay || !gameplay->IsReadyForWar() || pauseCaculate) return;
    time += engine::Time::DeltaTime();
    // Like the player, it lets an attack's blow or a throw's release pass before acting again.
    if (time > timeDelayAttack && !fighter->ActionUnderWay()) {
        time = 0;
        DrawDelay();
        if (engine::Random::Range(0, 3) == 1)
            Throw();
        else
            Attack();
    }
}

void Enemy::Attack() {
    fighter->DoAttack();
    Gameplay::Instance()->EnemyAttack();
}

void Enemy::Throw() {
    fighter->DoThrow();
}

void Enemy::Dead() {
    if (IsDead()) return;
    Warrior::Dead();
    if (Gameplay* gameplay = Gameplay::Instance()) gameplay->Win();
}

}  // namespace Kelvarro
