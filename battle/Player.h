#pragma once
// The player's warrior: acts when the duel buttons are pressed and gives each button back when
// its weapon's cooldown has run out.
#include <functional>

#include "battle/Warrior.h"
#include "engine/GameObject.h"

namespace Kelvarro {

class Gameplay;

class Player : public Warrior {
  public:
    // Authored.
    engine::Ref<engine::GameObject> quad;  // carries the captured drawing until it joins the body
    engine::Ref<engine::ParticleSystem> appearFx;
    // May be absent: what the warrior wears of the drawing (a banner showing the captured
    // picture), shown once the shape has joined the body and kept to the level's end.
    engine::Ref<engine::GameObject> emblem;

    float XForward() const { return xForward; }

    void Attack();
    void Throw();
    void EquipWeapon(int id);
    // Flies `quad` into the warrior's body over 1 s, then hides it, shows the emblem, plays
    // appearFx and calls back.
    void ShapeJoinBody(std::function<void()> callback);
    void Update() override;
    void Dead() override;

    // Debug view: a wire sphere of the weapon's reach around the warrior.
    void DrawGizmos() const;

    float TimeAttack() const { return m_TimeAttack; }
    float TimeThrow() const { return m_TimeThrow; }
    float TimeResetCombo() const { return m_TimeResetCombo; }

  private:
    void HoldBack(Gameplay& gameplay, bool attackButton);

    float m_TimeAttack = 0;
    float m_TimeThrow = 0;
    float m_TimeResetCombo = 0;
    // Usable when the other action began, it comes back once that action's moment is over.
    bool _attackHeldBack = false;
    bool _throwHeldBack = false;
};

}  // namespace Kelvarro
