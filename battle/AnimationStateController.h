#pragma once
// Turns the battle's pose requests into animation triggers on the body's animator. Each request
// clears the previous request's trigger first, so at most the latest one is left set.
#include <memory>

#include "battle/State.h"
#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Animator;
}

namespace Kelvarro {

class AnimationStateController : public engine::Component {
  public:
    engine::Ref<engine::Animator> animator;  // authored
    State currentState = State::None;

    void ChangeState(State state);

    void Start() override;
    std::unique_ptr<engine::Component> Clone() const override;
};

}  // namespace Kelvarro
