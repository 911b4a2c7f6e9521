// The popup shield, the loading overlay and the splash, as authored in the first scene.
#include <gtest/gtest.h>

#include "content/Overlays.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Image.h"
#include "scenes/SceneManager.h"
#include "scenes/SceneShield.h"
#include "tests/support/TestWorld.h"

using namespace Kelvarro;
using engine::GameObject;
using engine::Image;

namespace {

// Builds the overlays while the scene loads and lets one frame pass before a test body starts. The
// counts below fit 60 frames a second: a shield fade takes 30 frames, the splash fade of 0.2 s
// takes 12.
struct Overlays : ::testing::Test {
    Testing::TestWorld t;
    SceneManager* manager = nullptr;

    Overlays() {
        t.World().RegisterScene("Boot", [this](engine::Scene&) {
            GameObject* go = GameObject::Create("SceneManager");
            manager = go->AddComponent<SceneManager>();
            Content::BuildOverlays(*manager);
        });
        t.World().LoadSceneNow("Boot");
        t.Frame();
    }
    SceneShield& Shield() { return *manager->popupShield; }
    LoadingShield& Loading() { return *manager->loadingShield; }
    // The fade works on the alpha of the loadingScreen image, while its parent is the object that
    // is switched off at the end.
    GameObject& Splash() {
        return manager->loadingScreen->GetTransform().Parent()->GetGameObject();
    }
    static float Alpha(SceneShield& s) { return s.image->color.a; }
};

TEST_F(Overlays, TheFirstSceneStartsWithTheSplashUpAndTheOtherLayersHidden) {
    EXPECT_TRUE(Splash().ActiveSelf());
    EXPECT_EQ(manager->loadingScreen->color.a, 1.0f);
    EXPECT_FALSE(Shield().GetGameObject().ActiveSelf());
    EXPECT_FALSE(Loading().GetGameObject().ActiveSelf());
    EXPECT_EQ(Alpha(Loading()), 0.0f);
}

TEST_F(Overlays, ShieldFadesInToTheOpacityAndCallsBackOnce) {
    int calls = 0;
    // The shield has been inactive since the scene loaded, so Show wakes it for the first time,
    // and this opaque white must be replaced before the next frame.
    Shield().image->color = engine::Color(1, 1, 1, 1);  // whatever was authored
    Shield().Show(0.8f, [&] { ++calls; });
    EXPECT_TRUE(Shield().GetGameObject().ActiveSelf());
    EXPECT_EQ(Shield().image->color, engine::Color(0, 0, 0, 0))
        << "made black and clear when it first wakes";
    // Frame 29 is still too early and frame 30 ends the fade; the 30 frames after that would
    // expose a repeated callback.
    t.Frame(29);
    EXPECT_EQ(calls, 0);
    t.Frame();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Alpha(Shield()), 0.8f);
    t.Frame(30);
    EXPECT_EQ(calls, 1);
}

TEST_F(Overlays, HideDuringAFadeInTakesOverFromTheCurrentAlpha) {
    bool shown = false;
    Shield().Show(0.8f, [&] { shown = true; });
    t.Frame(15);
    float reached = Alpha(Shield());
    EXPECT_GT(reached, 0.0f);
    EXPECT_LT(reached, 0.8f);
    Shield().Hide();
    // A fade-out that restarted from 0.8, or jumped straight to 0, would fail one of the two
    // checks after this single frame.
    t.Frame();
    EXPECT_LT(Alpha(Shield()), reached);
    EXPECT_GT(Alpha(Shield()), 0.0f);
    // 1 + 28 frames leave the hide one short of its end: it lasts the full 30 even from a partial
    // alpha.
    t.Frame(28);
    EXPECT_TRUE(Shield().GetGameObject().ActiveSelf());
    t.Frame();
    EXPECT_EQ(Alpha(Shield()), 0.0f);
    EXPECT_FALSE(Shield().GetGameObject().ActiveSelf());
    t.Frame(60);
    EXPECT_FALSE(shown) << "the fade-in was stopped before it ended";
}

TEST_F(Overlays, ShowDuringAFadeOutTakesOverAndTheShieldStaysActive) {
    Shield().Show(0.8f);
    t.Frame(30);
    Shield().Hide();
    t.Frame(15);
    float reached = Alpha(Shield());
    EXPECT_LT(reached, 0.8f);
    Shield().Show(0.6f);
    // The interrupted fade-out had 15 frames left and would have deactivated the shield at its
    // end, well inside these 60.
    for (int i = 0; i < 60; ++i) {
        t.Frame();
        ASSERT_TRUE(Shield().GetGameObject().ActiveSelf()) << "frame " << i;
    }
    EXPECT_EQ(Alpha(Shield()), 0.6f);
}

TEST_F(Overlays, ShowLoadingWithoutTheIconDimsAndLeavesTheSpinPaused) {
    manager->ShowLoading(false, 0.7f, nullptr);
    t.Frame(30);
    EXPECT_EQ(Alpha(Loading()), 0.7f);
    EXPECT_FALSE(Loading().icon->GetGameObject().ActiveSelf());
    ASSERT_NE(Loading().Spin(), nullptr);
    EXPECT_FALSE(Loading().Spin()->IsPlaying());
}

TEST_F(Overlays, LoadingSpinnerFadesAndSpinsUntilTheEndOfTheNextHide) {
    engine::Transform& iconNode = Loading().icon->GetTransform();
    manager->ShowLoading(true, 0.7f, nullptr);
    EXPECT_TRUE(Loading().icon->GetGameObject().ActiveSelf());
    t.Frame(15);  // a quarter turn
    EXPECT_NEAR(iconNode.LocalEulerAngles().z, 90, 0.01f);
    float iconAlpha = Loading().icon->color.a;
    EXPECT_GT(iconAlpha, 0.0f);
    EXPECT_LT(iconAlpha, 1.0f);

    manager->HideLoading();
    t.Frame();
    EXPECT_LT(Loading().icon->color.a, iconAlpha) << "fades out from where the fade-in stopped";
    t.Frame(28);
    EXPECT_TRUE(Loading().Spin()->IsPlaying()) << "still spinning while it fades";
    t.Frame();
    EXPECT_EQ(Loading().icon->color.a, 0.0f);
    EXPECT_FALSE(Loading().Spin()->IsPlaying());
    EXPECT_FALSE(Loading().GetGameObject().ActiveSelf());
    float stoppedAt = iconNode.LocalEulerAngles().z;
    // At 90 degrees in 15 frames, a spin left running would turn the icon another 60 degrees here.
    t.Frame(10);
    EXPECT_EQ(iconNode.LocalEulerAngles().z, stoppedAt);

    // The next show starts the spin over from its beginning.
    manager->ShowLoading(true, 0.7f, nullptr);
    // No frame has run since ShowLoading, so the call itself must rewind the icon from about 270
    // degrees, where some 45 frames of spinning left it.
    EXPECT_NEAR(iconNode.LocalEulerAngles().z, 0, 0.01f);
    EXPECT_TRUE(Loading().Spin()->IsPlaying());
}

TEST_F(Overlays, HideLoadingWhenAlreadyHiddenShowsNothing) {
    manager->HideLoading();
    // Forty frames outlast a 30-frame fade, so a hide that began by showing the layer would be
    // caught.
    for (int i = 0; i < 40; ++i) {
        t.Frame();
        ASSERT_EQ(Alpha(Loading()), 0.0f);
        ASSERT_EQ(Loading().icon->color.a, 0.0f);
    }
    EXPECT_FALSE(Loading().GetGameObject().ActiveSelf());
}

TEST_F(Overlays, SplashFadesOutOnceAndStaysHidden) {
    manager->HideSplash();
    t.Frame(6);
    manager->HideSplash();  // a second fade while the first runs
    // 6 + 5 frames make 11 of the first fade's 12.
    t.Frame(5);
    EXPECT_TRUE(Splash().ActiveSelf());
    t.Frame();
    EXPECT_FALSE(Splash().ActiveSelf()) << "the first fade ends after 0.2 s";
    // The second fade began at frame 6 and would end at frame 18, reached here; it must not bring
    // the splash back.
    t.Frame(6);
    EXPECT_EQ(manager->loadingScreen->color.a, 0.0f);
    EXPECT_FALSE(Splash().ActiveSelf());

    manager->HideSplash();  // already hidden: nothing runs
    EXPECT_EQ(t.World().GetSystem<engine::TweenSystem>().ActiveCount(), 0u);
}

TEST(ShieldWithoutImage, StillShowsAndHidesAndSaysWhy) {
    Testing::TestWorld t;
    engine::LogCapture log;
    GameObject* go = GameObject::Create("shield");
    auto* shield = go->AddComponent<SceneShield>();
    bool shown = false;
    // No Image was added, so there is nothing to fade: the callback comes inside Show, and Hide
    // deactivates the object without a frame passing.
    shield->Show(0.8f, [&] { shown = true; });
    EXPECT_TRUE(shown);
    shield->Hide();
    EXPECT_FALSE(go->ActiveSelf());
    EXPECT_GE(log.Count(engine::LogLevel::Error, "no image"), 2);
}

}  // namespace
