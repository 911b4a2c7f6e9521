#pragma once
// The full-screen layers the scene manager puts between the player and the game: the shield
// behind the popups, and the loading overlay with its spinner.
#include <functional>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/tween/Tween.h"

namespace engine {
class Image;
class Tween;
}  // namespace engine

namespace Kelvarro {

// A full-screen dimming layer (behind the popups, or the loading overlay's base). It fades its
// image in and out, takes over from a fade still running at the alpha it has reached, and
// deactivates its object once faded out.
class SceneShield : public engine::Component {
  public:
    static constexpr float FadeDuration = 0.5f;

    engine::Ref<engine::Image> image;

    // Starts black and fully transparent.
    void Awake() override;
    // Fades to `opacity`; `onComplete` runs when the fade ends, never if another fade takes over.
    void Show(float opacity, std::function<void()> onComplete = nullptr);
    // Fades out, then deactivates the shield's object.
    void Hide();

    // The fade running on the image, if any.
    engine::Tween* RunningFade() const { return tween.Get(); }

  protected:
    engine::Ref<engine::Tween> tween;
};

// The loading overlay: a dimming image and a spinner icon. The spin runs only between a Show
// with the icon and the end of the next Hide.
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
