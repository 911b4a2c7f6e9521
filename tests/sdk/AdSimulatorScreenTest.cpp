// The ad simulator as the phone around the game: an advertisement pauses the game and takes
// every press and key until its close has been reported; a banner takes the presses on it and
// keeps its strip out of the safe area; both keep inside the phone's own insets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/GamePause.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "sdk/ads/AdSimulator.h"
#include "tests/support/TestWorld.h"

namespace {

struct PauseListener : engine::Component {
    std::vector<std::string>* log = nullptr;
    void OnApplicationPause(bool paused) override { log->push_back(paused ? "pause" : "resume"); }
};

struct AdSimulatorScreenTest : ::testing::Test {
    Kelvarro::Testing::TempDataDir dir;
    engine::World world;
    std::unique_ptr<sdk::AdSimulator> sim;
    std::vector<std::string> log;
    engine::Button* button = nullptr;  // the game's, across the bottom of the screen
    int clicks = 0;

    AdSimulatorScreenTest() {
        sdk::AdSimulatorSettings settings;
        settings.dataDir = dir.Path();
        sim = std::make_unique<sdk::AdSimulator>(settings);
        sim->Events().bannerAdClicked += [this] { log.push_back("bn_clicked"); };
        sim->Events().interstitialAdClicked += [this] { log.push_back("fs_clicked"); };
        sim->Events().interstitialAdClosed += [this] { log.push_back("fs_closed"); };
        engine::GameObject::Create("listener")->AddComponent<PauseListener>()->log = &log;
        engine::GameObject* canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        engine::GameObject* go = engine::GameObject::Create("Button", &canvas->GetTransform());
        engine::ui::Place(*go).Anchored({0.5f, 0}, {540, 200}, {0, 100});
        go->AddComponent<engine::Image>();
        button = go->AddComponent<engine::Button>();
        button->onClick.AddListener([this] { ++clicks; });
        sim->Init("key");
    }
    void Run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5); ++i) {
            world.GetManualClock()->Advance(0.1);
            world.Tick();
        }
    }
    // A tap at fractions of the screen from the bottom-left.
    void Tap(float x, float y) {
        engine::Vector2 at{x * world.ScreenWidth(), y * world.ScreenHeight()};
        world.GetInput().PushFinger(engine::FingerPhase::Down, at);
        Run(0.1);
        world.GetInput().PushFinger(engine::FingerPhase::Up, at);
        Run(0.1);
    }
    void Back() {
        world.GetInput().Push({engine::InputEvent::Kind::KeyDown, {}, 0, engine::KeyCode::Escape});
        world.GetInput().Push({engine::InputEvent::Kind::KeyUp, {}, 0, engine::KeyCode::Escape});
        Run(0.1);
    }
    void ShowInterstitial() {
        sim->LoadInterstitial();
        Run(1.1);
        sim->ShowInterstitial("FS45");
        Run(0.1);
    }
    engine::GamePause& Pause() { return engine::GamePause::Of(world); }
};

TEST_F(AdSimulatorScreenTest, ABannerPressIsTheBannersAndItsStripLeavesTheSafeArea) {
    sim->LoadBanner(sdk::BannerSize::Smart, sdk::BannerPosition::Bottom);
    Run(0.6);
    sim->DisplayBanner();
    Run(0.1);
    const float strip = sim->Banner().rect.height * world.ScreenHeight();
    EXPECT_FLOAT_EQ(engine::UiSystem::Of(world).SafeArea(world).yMin, strip);

    Tap(0.5f, sim->Banner().rect.height / 2);  // on the banner, over the game's button
    EXPECT_EQ(log, std::vector<std::string>{"bn_clicked"});
    EXPECT_EQ(clicks, 0);
    Tap(0.5f, 0.15f);  // above the banner
    EXPECT_EQ(clicks, 1);

    sim->HideBanner();
    Run(0.1);
    EXPECT_FLOAT_EQ(engine::UiSystem::Of(world).SafeArea(world).yMin, 0);
    Tap(0.5f, 0.02f);
    EXPECT_EQ(clicks, 2) << "no banner, no strip: the press is the game's";
}

// A phone's notch and gesture bar: the banner sits on the bar, at the bottom or under the notch
// at the top, and follows the insets when they change; the UI keeps clear of both; the close
// control stays below the notch and closes the advertisement.
TEST_F(AdSimulatorScreenTest, WithAPhonesInsetsTheBannerAndTheCloseStayInsideThem) {
    engine::UiSystem& ui = engine::UiSystem::Of(world);
    const float h = static_cast<float>(world.ScreenHeight());
    ui.SetInsets(engine::InsetSource::System, {0, 30, 0, 50});
    sim->LoadBanner(sdk::BannerSize::Smart, sdk::BannerPosition::Bottom);
    Run(0.6);
    sim->DisplayBanner();
    Run(0.1);
    const float strip = sim->Banner().rect.height * h;
    EXPECT_FLOAT_EQ(sim->Banner().rect.y * h, 30);
    EXPECT_FLOAT_EQ(ui.SafeArea(world).yMin, 30 + strip);
    Tap(0.5f, (30 + strip / 2) / h);
    EXPECT_EQ(log, std::vector<std::string>{"bn_clicked"});
    ui.SetInsets(engine::InsetSource::System, {0, 12, 0, 50});
    Run(0.1);
    EXPECT_FLOAT_EQ(sim->Banner().rect.y * h, 12) << "it follows the insets";
    EXPECT_FLOAT_EQ(ui.SafeArea(world).yMin, 12 + strip);

    sim->LoadBanner(sdk::BannerSize::Smart, sdk::BannerPosition::Top);
    Run(0.6);
    EXPECT_FLOAT_EQ((sim->Banner().rect.y + sim->Banner().rect.height) * h, h - 50);
    EXPECT_FLOAT_EQ(ui.SafeArea(world).yMax, h - 50 - strip);
    EXPECT_FLOAT_EQ(ui.SafeArea(world).yMin, 12) << "the bottom is the gesture bar's again";

    ShowInterstitial();
    Run(2);
    ASSERT_TRUE(sim->Overlay().closeAvailable);
    const sdk::ScreenRect& close = sim->Overlay().closeButton;
    EXPECT_LE((close.y + close.height) * h, h - 50);
    Tap(close.x + close.width / 2, close.y + close.height / 2);
    EXPECT_EQ(sim->Overlay().kind, sdk::AdKind::None);
}

TEST_F(AdSimulatorScreenTest, AnAdPausesTheGameAndTakesEveryPressUntilItHasClosed) {
    ShowInterstitial();
    EXPECT_TRUE(Pause().Has(engine::PauseReason::Advertisement));
    EXPECT_TRUE(world.GetTime().clockHeld);
    EXPECT_EQ(log, std::vector<std::string>{"pause"});

    Tap(0.5f, 0.1f);  // on the advertisement, over the game's button
    Back();           // too early: no close control yet
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(world.GetInput().KeyDown(engine::KeyCode::Escape));
    EXPECT_EQ(sim->Overlay().kind, sdk::AdKind::Interstitial);

    Run(2);  // the close control shows; the back key now closes it
    ASSERT_TRUE(sim->Overlay().closeAvailable);
    Back();
    EXPECT_EQ(sim->Overlay().kind, sdk::AdKind::None);
    // The game hears the close first, then the resume, once.
    EXPECT_EQ(log, (std::vector<std::string>{"pause", "fs_clicked", "fs_closed", "resume"}));
    EXPECT_FALSE(world.GetTime().clockHeld);
    Tap(0.5f, 0.1f);
    EXPECT_EQ(clicks, 1) << "presses reach the game again";
}

TEST_F(AdSimulatorScreenTest, WhileTheGameIsPausedLoadsWaitButTheAdPlaysOn) {
    sdk::AdSimulatorSettings settings;
    settings.dataDir = dir.Path();
    settings.autoClose = true;
    sim = std::make_unique<sdk::AdSimulator>(settings);
    sim->Init("key");
    ShowInterstitial();
    ASSERT_EQ(sim->Overlay().kind, sdk::AdKind::Interstitial);
    sim->LoadInterstitial();  // the next one
    sim->OnApplicationPause(true);
    Run(6);
    EXPECT_EQ(sim->Overlay().kind, sdk::AdKind::None) << "the shown one closed itself";
    EXPECT_FALSE(sim->IsInterstitialReady());
    sim->OnApplicationPause(false);
    Run(1.1);
    EXPECT_TRUE(sim->IsInterstitialReady());
}

}  // namespace
