/*
 * Fades a full-screen image in and out with tweens and, for the loading overlay, a spinner icon
 * along with it. Show and Hide share one tween slot for the image, so a newer call kills the older
 * fade before starting its own. The loading overlay runs the base Show or Hide first, then treats
 * its icon the same way in a second slot. Its rotation is made once in Awake and afterwards only
 * restarted or paused.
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
    // A Hide still fading would deactivate the object at its end, so it is killed before the
    // object is switched on again.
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
    // Killing a Show also drops its callback: a Hide 0.2 s into the 0.5 s fade means that
    // onComplete never runs.
    if (tween) tween->Kill();
    if (!image) {
        engine::Log::Error("SceneShield '" + GetGameObject().Name() + "' has no image to fade out");
        GetGameObject().SetActive(false);
        return;
    }
    engine::Ref<SceneShield> self = this;
    tween = engine::Tweens::Fade(*image, 0, FadeDuration)->OnComplete([self] {
        if (self) self->GetGameObject().SetActive(false);
    });
}

// ---- LoadingShield ----

void LoadingShield::Awake() {
    if (!icon) {
        engine::Log::Error("LoadingShield '" + GetGameObject().Name() + "' has no icon");
        return;
    }
    // One turn a second about the icon's own z axis, for ever; each loop starts over.
    rotateTween = engine::Tweens::LocalRotate(icon->GetTransform(), {0, 0, 360}, 1,
                                              engine::RotateMode::LocalAxisAdd)
                      ->SetEase(engine::Ease::Linear)
                      ->SetLoops(-1);
    rotateTween->Pause();
}

void LoadingShield::Show(bool loadingAnimationEnabled, float opacity,
                         std::function<void()> onComplete) {
    // Comes before the icon check, so a missing icon stops neither the dimming nor onComplete.
    SceneShield::Show(opacity, std::move(onComplete));
    if (!icon) {
        engine::Log::Error("LoadingShield '" + GetGameObject().Name() + "' has no icon to show");
        return;
    }
    icon->GetGameObject().SetActive(loadingAnimationEnabled);
    if (!loadingAnimationEnabled) return;
    if (rotateTween) rotateTween->Restart();
    if (iconTween) iconTween->Kill();
    iconTween = engine::Tweens::Fade(*icon, 1, FadeDuration);
}

void LoadingShield::Hide() {
    SceneShield::Hide();
    if (iconTween) iconTween->Kill();
    if (!icon) {
        engine::Log::Error("LoadingShield '" + GetGameObject().Name() + "' has no icon to hide");
        return;
    }
    engine::Ref<LoadingShield> self = this;
    // The icon keeps turning while it fades; a Show with the animation on kills this fade first,
    // so the pause cannot stop the restarted spin.
    iconTween = engine::Tweens::Fade(*icon, 0, FadeDuration)->OnComplete([self] {
        if (self && self->rotateTween) self->rotateTween->Pause();
    });
}

}  // namespace Kelvarro
