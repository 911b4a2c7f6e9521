/*
 * Adds a spinning icon to the shield that SceneShield dims. Awake builds one endless rotation and
 * leaves it paused; Show restarts it and fades the icon in, and Hide fades the icon out and pauses
 * the rotation once that fade completes.
 */
#include "scenes/LoadingShield.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"

namespace Kelvarro {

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
    // The base runs before the icon check, so a shield without an icon still gets its opacity and
    // `onComplete`.
    SceneShield::Show(opacity, std::move(onComplete));
    if (!icon) {
        engine::Log::Error("LoadingShield '" + GetGameObject().Name() + "' has no icon to show");
        return;
    }
    icon->GetGameObject().SetActive(loadingAnimationEnabled);
    if (!loadingAnimationEnabled) return;
    if (rotateTween) rotateTween->Restart();
    // A fade left over from Hide must go first: its completion would pause the spin restarted just
    // above.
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
    // The fade may finish after this component is gone, so the callback tests the reference first.
    engine::Ref<LoadingShield> self = this;
    iconTween = engine::Tweens::Fade(*icon, 0, FadeDuration)->OnComplete([self] {
        if (self && self->rotateTween) self->rotateTween->Pause();
    });
}

}  // namespace Kelvarro
