#pragma once
// One of the two duellists on the arena's line (the x axis): the opponent, the move along the
// line with the camera midpoint, the reaction to a hit with its push-back, the pause of the
// warrior's own timers, death and victory. There are no hit points: a warrior pushed into a
// dead region dies.
#include <functional>
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {
class ParticleSystem;
}

namespace Kelvarro {

class Fighter;
class HitFlash;

class Warrior : public engine::Component {
  public:
    // Authored.
    float xForward = 1;  // one step along x, positive for both warriors
    // The distance between the two warriors' nodes at which they touch: a lunge stops there.
    float contactGap = 1;
    // How far this warrior's hits push its victim, as a share of the usual push: a blow's step
    // and a thrown weapon's `throwPush`.
    float pushScale = 1;
    engine::Ref<Fighter> fighter;
    engine::Ref<Warrior> target;
    engine::Ref<engine::ParticleSystem> hitFxByAttack;  // may be absent
    engine::Ref<engine::ParticleSystem> hitFxByThrow;   // may be absent
    engine::Ref<HitFlash> hitFlash;                     // may be absent
    // Told of every hit that lands on this warrior, with true for a thrown one. The battle
    // keeps to itself; what a hit does beyond the duel (the device's vibration) is wired here
    // by the scene.
    std::vector<std::function<void(bool isByThrow)>> onHit;

    Warrior* Target() const { return target.Get(); }
    // The reach of the current weapon.
    float RangeAttack() const;
    // +1 when the opponent stands at larger x, -1 when at smaller.
    float TowardOpponent() const;
    bool PauseCaculate() const { return pauseCaculate; }
    // True once this warrior has died; a warrior dies only once.
    bool IsDead() const { return _dead; }

    void ChangePosition(float xChange);
    // A landed hit flashes the body, bursts its effect (at `contact`, in the world, when given)
    // and shakes the duel's camera, besides the hit pose and the push-back.
    void Hit(bool isByThrow, std::optional<engine::Vector3> contact = std::nullopt);
    virtual void Dead();
    void Show();
    void Win();
    void ThrowObject(Warrior& target);
    void ResumeCaculate() { pauseCaculate = false; }

  protected:
    bool pauseCaculate = false;  // while set, the warrior's own timers stand still

  private:
    // Moves along x by dx now, held at contact with the opponent.
    void Shift(float dx);

    bool _dead = false;
};

}  // namespace Kelvarro
