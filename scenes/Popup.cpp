#include "scenes/Popup.h"

#include "scenes/PopupAnimation.h"
#include "scenes/SceneManager.h"

namespace Kelvarro {

void Popup::AnimateIn() {
    if (animation)
        animation->AnimateIn();
    else
        SceneBase::AnimateIn();
}

void Popup::AnimateOut() {
    if (animation)
        animation->AnimateOut();
    else
        SceneBase::AnimateOut();
}

void PopupAnimation::AnimateIn() {
    if (auto* manager = SceneManager::Instance()) manager->OnSceneAnimatedIn(popup.Get());
}

void PopupAnimation::AnimateOut() {
    if (auto* manager = SceneManager::Instance()) manager->OnSceneAnimatedOut(popup.Get());
}

}  // namespace Kelvarro
