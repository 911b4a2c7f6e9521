/*
 * Default transitions of a screen: nothing is animated, and each reports to the scene manager
 * within the call.
 */
#include "scenes/Scene.h"

#include "scenes/SceneManager.h"

namespace Kelvarro {

void SceneBase::AnimateIn() {
    if (auto* manager = SceneManager::Instance()) manager->OnSceneAnimatedIn(this);
}

void SceneBase::AnimateOut() {
    if (auto* manager = SceneManager::Instance()) manager->OnSceneAnimatedOut(this);
}

}  // namespace Kelvarro
