#pragma once
#include "engine/Object.h"
#include "scenes/SceneBase.h"

namespace Kelvarro {

class PopupAnimation;

// A dialog shown over the scenes; its transitions are the animation's, when it has one.
class Popup : public SceneBase {
public:
    engine::Ref<PopupAnimation> animation;

    void AnimateIn() override;
    void AnimateOut() override;
};

}  // namespace Kelvarro
