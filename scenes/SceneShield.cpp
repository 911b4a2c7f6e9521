#include "scenes/SceneShield.h"

#include "engine/GameObject.h"

// Interim shield without fades until the tween-based one lands: shows and hides at once.
namespace Kelvarro {

void SceneShield::Awake() {}

void SceneShield::Show(float, std::function<void()> onComplete) {
    GetGameObject().SetActive(true);
    if (onComplete) onComplete();
}

void SceneShield::Hide() { GetGameObject().SetActive(false); }

}  // namespace Kelvarro
