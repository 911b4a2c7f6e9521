/*
 * Runs at most one fade on the image at a time, kept in `tween`: Show and Hide each kill the
 * previous one before starting their own. When there is no image, both log an error and go
 * straight to the end state.
 */
#include "scenes/SceneShield.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"

namespace Kelvarro {

void SceneShield::Awake() {
    if (!image) {
        engine::Log::Error("SceneShield '" + GetGameObject().Name() + "' has no image");
        return;
    }
    image->color = engine::Color(0, 0, 0, 0);
}

void SceneShield::Show(float opacity, std::function<void()> onComplete) {
    // Without this, a fade-out still running would reach its end and deactivate the object that is
    // now being shown.
    if (tween) tween->Kill();
    GetGameObject().SetActive(true);
    if (!image) {
        // Nothing to fade: shown at once, so that callers waiting on it still go on.
        engine::Log::Error("SceneShield '" + GetGameObject().Name() + "' has no image to fade in");
        if (onComplete) onComplete();
        return;
    }
    tween = engine::Tweens::Fade(*image, opacity, FadeDuration)
                ->OnComplete([onComplete = std::move(onComplete)] {
                    if (onComplete) onComplete();
                });
}

void SceneShield::Hide() {
    if (tween) tween->Kill();
    if (!image) {
        engine::Log::Error("SceneShield '" + GetGameObject().Name() + "' has no image to fade out");
        GetGameObject().SetActive(false);
        return;
    }
    // The fade can outlast the shield, so its callback holds a Ref it can test instead of a bare
    // `this`.
    engine::Ref<SceneShield> self = this;
    tween = engine::Tweens::Fade(*image, 0, FadeDuration)->OnComplete([self] {
        if (self) self->GetGameObject().SetActive(false);
    });
}

}  // namespace Kelvarro
