#pragma once
// A full-screen dimming layer (behind the popups, or the loading overlay's base). It fades its
// image in and out, takes over from a fade still running at the alpha it has reached, and
// deactivates its object once faded out.
#include <functional>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/tween/Tween.h"

namespace engine {
class Image;
class Tween;
}  // namespace engine

namespace Kelvarro {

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

}  // namespace Kelvarro
