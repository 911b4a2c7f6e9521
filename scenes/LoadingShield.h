#pragma once
// The loading overlay: a dimming image and a spinner icon. The spin runs only between a Show
// with the icon and the end of the next Hide.
#include "scenes/SceneShield.h"

namespace Kelvarro {

class LoadingShield : public SceneShield {
  public:
    engine::Ref<engine::Image> icon;

    // Creates the spin, paused; the image keeps its authored colour.
    void Awake() override;
    void Show(bool loadingAnimationEnabled, float opacity,
              std::function<void()> onComplete = nullptr);
    void Hide();

    engine::Tween* Spin() const { return rotateTween.Get(); }
    engine::Tween* RunningIconFade() const { return iconTween.Get(); }

  private:
    engine::Ref<engine::Tween> rotateTween;
    engine::Ref<engine::Tween> iconTween;
};

}  // namespace Kelvarro
