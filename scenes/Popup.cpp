/*
 * Hands a popup's transitions to its animation, or without one calls OnShown and then lets the
 * base report to the manager within the call.
 */
#include "scenes/Popup.h"

#include "scenes/PopupAnimation.h"

namespace Kelvarro {

void Popup::AnimateIn() {
    if (animation) {
        animation->AnimateIn();
    } else {
        OnShown();
        SceneBase::AnimateIn();
    }
}

void Popup::AnimateOut() {
    if (animation)
        animation->AnimateOut();
    else
        SceneBase::AnimateOut();
}

}  // namespace Kelvarro
