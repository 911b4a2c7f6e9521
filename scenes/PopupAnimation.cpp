/*
 * Passes the end of a popup's transitions to the scene manager; with no motion in the base, both
 * reports are made within the AnimateIn or AnimateOut call.
 */
#include "scenes/PopupAnimation.h"

#include "scenes/Popup.h"
#include "scenes/SceneManager.h"

namespace Kelvarro {

void PopupAnimation::AnimateIn() {
    ReportIn();
}

void PopupAnimation::AnimateOut() {
    ReportOut();
}

void PopupAnimation::ReportIn() {
    if (Popup* shown = popup.Get()) shown->OnShown();
    if (auto* manager = SceneManager::Instance()) manager->OnSceneAnimatedIn(popup.Get());
}

void PopupAnimation::ReportOut() {
    if (auto* manager = SceneManager::Instance()) manager->OnSceneAnimatedOut(popup.Get());
}

}  // namespace Kelvarro
