#pragma once
// Advertising on the recording SDK: start-up, finished loads and the player's count.
#include "ServicesFixture.h"
#include "content/Overlays.h"
#include "data/Profile.h"
#include "engine/ui/Image.h"
#include "scenes/SceneManager.h"
#include "scenes/SceneShield.h"
#include "services/Ads.h"
#include "services/AttributionTracker.h"

namespace Kelvarro::Testing {

class AdsTest : public ServicesTest {
  protected:
    // The first scene's scene manager with its overlays, built without a frame so that real
    // time stays on whole quarter seconds.
    AdsTest() {
        world->World().RegisterScene("Boot", [this](engine::Scene&) {
            manager = engine::GameObject::Create("SceneManager")->AddComponent<SceneManager>();
            Content::BuildOverlays(*manager);
        });
        world->World().LoadSceneNow("Boot");
    }
    // Lets the overlay's fade finish (0.75 s), then tells whether it covers the screen.
    bool LoadingShown() {
        world->Frame(3, 0.25);
        LoadingShield& shield = *manager->loadingShield;
        return shield.GetGameObject().ActiveSelf() && shield.image->color.a > 0.5f;
    }

    Ads& A() { return *Ads::Instance(); }
    Profile& P() { return *Profile::Instance(); }
    void Start() { A().Init(); }
    // The SDK reports the interstitial of the running cycle loaded.
    void FinishLoad() {
        ads->interstitialReady = true;
        ads->events.interstitialAdReady.Invoke();
    }
    void FailLoad() { ads->events.interstitialAdLoadFailed.Invoke({509, "No fill"}); }
    void AddPlays(int n) { P().SetPlayCount(P().PlayCount() + n); }
    // ShowInterstitial with a completion that counts its calls.
    bool Show() {
        return A().ShowInterstitial([this] { ++finished; });
    }
    int finished = 0;
    SceneManager* manager = nullptr;
};

}  // namespace Kelvarro::Testing
