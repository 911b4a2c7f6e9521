#pragma once
#include "engine/Component.h"
#include "engine/Object.h"

namespace Kelvarro {

class Popup;

// The in and out transitions of a popup; reports to the scene manager when each ends.
class PopupAnimation : public engine::Component {
public:
    engine::Ref<Popup> popup;

    virtual void AnimateIn();
    virtual void AnimateOut();
};

}  // namespace Kelvarro
