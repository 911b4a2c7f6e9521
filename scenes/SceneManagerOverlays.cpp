// The scene manager's overlays: the loading overlay and the splash.
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "scenes/LoadingShield.h"
#include "scenes/SceneManager.h"

namespace Kelvarro {

void SceneManager::ShowLoading(bool loadingAnimationEnabled, float opacity,
                               std::function<void()> onComplete) {
    if (!loadingShield) {
        engine::Log::Error("SceneManager: no loading overlay to show");
        return;
    }
    loadingShield->Show(loadingAnimationEnabled, opacity, std::move(onComplete));
}

void SceneManager::HideLoading() {
    if (!loadingShield) {
        engine::Log::Error("SceneManager: no loading overlay to hide");
        return;
    }
    loadingShield->Hide();
}

void SceneManager::HideSplash() {
    // A missing splash is no error here, unlike a missing loading overlay.
    if (!loadingScreen) return;
    engine::Transform* parent = loadingScreen->GetTransform().Parent();
    // The parent is what gets switched off at the end, so an inactive parent means the splash is
    // already gone and there is nothing to fade.
    if (!parent || !parent->GetGameObject().ActiveSelf()) return;
    // Held as a Ref because the callback runs 0.2 seconds later, when the object may no longer
    // exist.
    engine::Ref<engine::GameObject> splash = &parent->GetGameObject();
    engine::Tweens::Fade(*loadingScreen, 0, 0.2f)->OnComplete([splash] {
        if (splash) splash->SetActive(false);
    });
}

}  // namespace Kelvarro
