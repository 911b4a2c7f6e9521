#pragma once
// Flies `target` between two local positions: in from `from` to `to`, out the other way.
// Flying in it starts fast and slows into `to`; flying out it leaves `to` slowly and speeds
// into `from`. It steps on the smoothed frame time while enabled; a flight enables it and its
// end disables it, after putting `target` exactly on the end point and reporting.
#include <memory>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "scenes/PopupAnimation.h"

namespace Kelvarro {

class PopupFlyingAnimation : public PopupAnimation {
  public:
    engine::Ref<engine::GameObject> target;  // the node that flies
    engine::Vector2 from;                    // local position when fully out
    engine::Vector2 to;                      // local position when fully in
    float duration = 0.5f;

    float time = 0;        // 0 at `from` .. `duration` at `to`
    float direction = 0;   // +1 flying in, -1 flying out, 0 before the first flight
    float targetTime = 0;  // where the current flight ends

    void AnimateIn() override;
    void AnimateOut() override;
    void Update() override;
};

}  // namespace Kelvarro
