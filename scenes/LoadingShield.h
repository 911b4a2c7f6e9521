#pragma once
// The loading overlay: a dimming image and a spinner icon.
#include "scenes/SceneShield.h"

namespace Kelvarro {

class LoadingShield : public SceneShield {
public:
    engine::Ref<engine::Image> icon;

    void Awake() override;
    void Show(bool loadingAnimationEnabled, float opacity, std::function<void()> onComplete = nullptr);
    void Hide();

private:
    engine::Ref<engine::Tween> rotateTween;
    engine::Ref<engine::Tween> iconTween;
};

}  // namespace Kelvarro
