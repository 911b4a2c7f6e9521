#pragma once
// A weapon instance: held in the hand, then thrown as a spinning projectile aimed at a warrior.
// Its root carries a rigid body (kinematic in the hand) and a trigger collider that starts off.
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"

namespace Kelvarro {

class Warrior;

class ThrowObject : public engine::Component {
  public:
    // Authored.
    bool disableWhenAppear = false;
    engine::Ref<engine::GameObject> throwObject;  // the look in flight, a child; may be absent

    // The warrior the thrown weapon is aimed at; none while in the hand.
    Warrior* GetWarrior() const;
    void SetWarrior(Warrior* warrior);

    void ActiveCustomThrowObject();
    void DisableAllObject();

    void Awake() override;
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    std::unique_ptr<engine::Component> Clone() const override;

  private:
    engine::Ref<Warrior> _warrior;
    // A copy finds its own flight look by the child's place under the root.
    std::vector<int> _throwObjectPath;
    bool _resolvePath = false;
};

}  // namespace Kelvarro
