/*
 * Remembers the last requested pose so that the next request knows which trigger to clear; Start
 * makes the first request, for Idle.
 */
#include "battle/AnimationStateController.h"

#include <string>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/animation/Animator.h"

namespace Kelvarro {

void AnimationStateController::Start() {
    ChangeState(State::Idle);
}

void AnimationStateController::ChangeState(State state) {
    engine::Animator* body = animator.Get();
    if (!body) {
        engine::Log::Error("AnimationStateController: no animator on '" + GetGameObject().Name() +
                           "'");
        // Without an animator the remembered pose stays as it was.
        return;
    }
    body->ResetTrigger(std::string(StateName(currentState)));
    currentState = state;
    body->SetTrigger(std::string(StateName(state)));
}

std::unique_ptr<engine::Component> AnimationStateController::Clone() const {
    auto copy = std::make_unique<AnimationStateController>();
    // The copy has triggered nothing yet, so it must not inherit the template's pose.
    copy->currentState = State::None;
    return copy;  // the animator is the copy's own business: the template's is not ours
}

}  // namespace Kelvarro
