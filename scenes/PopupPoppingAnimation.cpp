/*
 * Scales the popup between nothing and full size with a tween, and reports to the manager when the
 * tween completes, so the running action waits for the whole transition.
 */
#include "scenes/PopupPoppingAnimation.h"

#include "engine/GameObject.h"
#include "engine/tween/Tweens.h"

namespace Kelvarro {

void PopupPoppingAnimation::AnimateIn() {
    // Set outright, so the pop starts from zero whatever scale the last transition left.
    GetTransform().SetLocalScale({0, 0, 0});
    engine::Ref<PopupPoppingAnimation> self = this;
    engine::Tweens::Scale(GetTransform(), 1.0f, duration)
        ->SetEase(engine::Ease::OutBack)
        ->OnComplete([self] {
            if (self) self->ReportIn();
        });
}

void PopupPoppingAnimation::AnimateOut() {
    GetTransform().SetLocalScale({1, 1, 1});
    engine::Ref<PopupPoppingAnimation> self = this;
    engine::Tweens::Scale(GetTransform(), 0.0f, duration)
        ->SetEase(engine::Ease::InBack)
        ->OnComplete([self] {
            if (self) self->ReportOut();
        });
}

}  // namespace Kelvarro
