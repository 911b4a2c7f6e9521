#pragma once
// The dimming overlay behind popups; fades in and out and hides itself when faded out.
#include <functional>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Image;
class Tween;
}  // namespace engine

namespace Kelvarro {

class SceneShield : public engine::Component {
public:
    engine::Ref<engine::Image> image;

    void Awake() override;
    void Show(float opacity, std::function<void()> onComplete = nullptr);
    void Hide();

protected:
    engine::Ref<engine::Tween> tween;
};

}  // namespace Kelvarro
