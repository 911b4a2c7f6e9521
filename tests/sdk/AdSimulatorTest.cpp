/*
 * Checks the ad simulator's loads, shows, closes and failures by the events it raises and the
 * state it reports. The fixture turns each event into a short string in a log, and a test compares
 * that log with the exact sequence it expects. Time moves by hand: Run advances the world's manual
 * clock and ticks it, which moves loads and overlays on and delivers the events. Taking the log
 * empties it, so each comparison covers what arrived since the one before.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/World.h"
#include "sdk/ads/AdSimulator.h"
#include "tests/support/TestWorld.h"

namespace {

// A world, a simulator and a log of every event the game would receive, with the thread it
// arrived on.
class AdSimulatorTest : public ::testing::Test {
  protected:
    // Gives each test a simulator with default settings; a test that needs others calls Make again
    // before Init.
    void SetUp() override { Make({}); }

    // Replaces the simulator and subscribes again, since the handlers belong to the Events of the
    // one being dropped. The data directory is overwritten with the fixture's, so a caller need
    // not set it.
    void Make(sdk::AdSimulatorSettings settings) {
        settings.dataDir = dir.Path();
        sim = std::make_unique<sdk::AdSimulator>(settings);
        auto& e = sim->Events();
        // Makes a handler that logs a fixed name, copied into the lambda because it runs long
        // after this call. One arrival on another thread turns onMainThread false for the rest of
        // the test; the handlers written out below, which take an argument, do not check the
        // thread.
        auto note = [this](std::string what) {
            return [this, what] {
                log.push_back(what);
                onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
            };
        };
        e.interstitialAdReady += note("fs_ready");
        // The code is kept in the text so that tests can tell an unfilled load (509) from one made
        // before Init (510).
        e.interstitialAdLoadFailed += [this](sdk::AdError err) {
            log.push_back("fs_load_failed:" + std::to_string(err.code));
        };
        e.interstitialAdOpened += note("fs_opened");
        e.interstitialAdShowSucceeded += note("fs_show_succeeded");
        e.interstitialAdShowFailed += [this](sdk::AdError) { log.push_back("fs_show_failed"); };
        e.interstitialAdClosed += note("fs_closed");
        e.interstitialAdClicked += note("fs_clicked");
        e.rewardedVideoAvailabilityChanged +=
            [this](bool on) { log.push_back(on ? "rw_available" : "rw_unavailable"); };
        e.rewardedVideoAdOpened += note("rw_opened");
        e.rewardedVideoAdStarted += note("rw_started");
        e.rewardedVideoAdEnded += note("rw_ended");
        e.rewardedVideoAdRewarded +=
            [this](sdk::AdPlacement p) { log.push_back("rw_rewarded:" + p.name); };
        e.rewardedVideoAdClosed += note("rw_closed");
        e.rewardedVideoAdShowFailed += [this](sdk::AdError) { log.push_back("rw_show_failed"); };
        e.bannerAdLoaded += note("bn_loaded");
        e.bannerAdLoadFailed += [this](sdk::AdError) { log.push_back("bn_load_failed"); };
        e.bannerAdClicked += note("bn_clicked");
    }

    // Real seconds, in frames of 0.1 s.
    void Run(double seconds) {
        // Adding 0.5 before the cast rounds to the nearest frame, so a product just under a whole
        // number loses none: Run(1.1) gives 11 frames.
        for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5); ++i) {
            // The clock moves before the tick, so the tick sees the new time.
            world.GetManualClock()->Advance(0.1);
            world.Tick();
        }
    }
    // Hands over the log and leaves it empty for the next check.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
    // Only the events whose name starts with `prefix` ("fs_", "rw_", "bn_").
    std::vector<std::string> Take(const std::string& prefix) {
        // Events with another prefix are dropped too, not left for a later Take.
        std::vector<std::string> out;
        for (auto& e : Take())
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }

    Kelvarro::Testing::TempDataDir dir;
    engine::World world;
    // Declared after the directory and the world, so it is destroyed before both.
    std::unique_ptr<sdk::AdSimulator> sim;
    std::vector<std::string> log;
    std::thread::id mainThread = std::this_thread::get_id();
    bool onMainThread = true;
};

TEST_F(AdSimulatorTest, RewardedVideosLoadAfterInitAndEventsArriveThroughTheReceiver) {
    sim->Init("3c8e20b7d");
    EXPECT_FALSE(sim->IsRewardedVideoAvailable());
    // Init alone starts the first load, which finishes between 1.9 s and 2.2 s.
    Run(1.9);
    EXPECT_TRUE(Take().empty());
    Run(0.3);
    EXPECT_TRUE(sim->IsRewardedVideoAvailable());
    EXPECT_EQ(Take(), std::vector<std::string>{"rw_available"});
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(sim->AppKey(), "3c8e20b7d");
}

TEST_F(AdSimulatorTest, InterstitialIsShownForItsTimeAndClosesItselfWhenAutoClosing) {
    sdk::AdSimulatorSettings s;
    s.autoClose = true;
    Make(s);
    sim->Init("key");
    sim->LoadInterstitial();
    Run(1.1);
    EXPECT_TRUE(sim->IsInterstitialReady());
    Take();
    sim->ShowInterstitial("FS45");
    // The loaded advertisement is used up when it is shown, not when it closes.
    EXPECT_FALSE(sim->IsInterstitialReady());
    EXPECT_EQ(sim->Overlay().kind, sdk::AdKind::Interstitial);
    EXPECT_EQ(sim->Overlay().placement, "FS45");
    EXPECT_FALSE(sim->Overlay().closeAvailable);
    Run(2.1);
    EXPECT_TRUE(sim->Overlay().closeAvailable);
    // More than 3 s have passed since Init, so a rewarded video has loaded as well; the prefix
    // keeps its event out of the comparison.
    EXPECT_EQ(Take("fs_"), (std::vector<std::string>{"fs_opened", "fs_show_succeeded"}));
    Run(3.0);
    EXPECT_EQ(sim->Overlay().kind, sdk::AdKind::None);
    EXPECT_EQ(Take("fs_"), std::vector<std::string>{"fs_closed"});
}

TEST_F(AdSimulatorTest, CloseControlOnlyWorksOnceItIsShownAndAPointerPressOnItCloses) {
    sim->Init("key");
    sim->LoadInterstitial();
    Run(1.1);
    sim->ShowInterstitial("FS45");
    EXPECT_FALSE(sim->PressClose());
    // Twice as long as the auto-closing case needs, which is over by 5.1 s.
    Run(10);  // without auto-close it waits for the player
    EXPECT_EQ(sim->Overlay().kind, sdk::AdKind::Interstitial);
    Take();

    const sdk::ScreenRect& close = sim->Overlay().closeButton;
    // The button's rectangle is in fractions of the screen and input is in pixels, so its centre
    // is scaled by the screen size. The point is worked out before the press, while the overlay is
    // still up.
    engine::Vector2 at{(close.x + close.width / 2) * world.ScreenWidth(),
                       (close.y + close.height / 2) * world.ScreenHeight()};
    world.GetInput().Push({engine::InputEvent::Kind::PointerDown, at});
    Run(0.1);
    world.GetInput().Push({engine::InputEvent::Kind::PointerUp, at});
    Run(0.1);
    EXPECT_EQ(sim->Overlay().kind, sdk::AdKind::None);
    EXPECT_EQ(Take("fs_"), std::vector<std::string>{"fs_closed"});
}

TEST_F(AdSimulatorTest, FillRateDecidesLoads) {
    sdk::AdSimulatorSettings s;
    s.fillRate = 0;
    Make(s);
    sim->Init("key");
    sim->LoadInterstitial();
    sim->LoadBanner(sdk::BannerSize::Smart, sdk::BannerPosition::Bottom);
    Run(11.5);
    EXPECT_FALSE(sim->IsInterstitialReady());
    EXPECT_FALSE(sim->IsRewardedVideoAvailable());
    // The banner was asked for second but fails first, its load being the shorter. Rewarded video
    // logs nothing, because its availability was false and stays false.
    EXPECT_EQ(Take(), (std::vector<std::string>{"bn_load_failed", "fs_load_failed:509"}));
    EXPECT_EQ(sim->Stats().rewardedLoads, 2);  // retried after the first found nothing

    // Half the loads fill at a rate of one half, and the same seed gives the same run.
    auto fills = [this](uint64_t seed) {
        // A separate simulator, moved on directly through Advance; the world and the fixture's log
        // take no part.
        sdk::AdSimulatorSettings s;
        s.fillRate = 0.5;
        s.interstitialLoadTime = 0.1f;
        s.seed = seed;
        s.dataDir = dir.Path();
        sdk::AdSimulator a(s);
        a.Init("key");
        int filled = 0;
        for (int i = 0; i < 400; ++i) {
            a.LoadInterstitial();
            // Longer than the 0.1 s load time set above, so each load is decided before it is
            // checked.
            a.Advance(0.2f);
            if (a.IsInterstitialReady()) {
                ++filled;
                a.ShowInterstitial("FS");
                // Waits until the close control is there; otherwise PressClose would be refused
                // and the advertisement left on screen would block the later shows.
                a.Advance(100);
                a.PressClose();
            }
        }
        return filled;
    };
    int filled = fills(7);
    // 400 loads at one half give about 200 with a standard deviation of 10, so these bounds lie
    // five deviations out.
    EXPECT_GT(filled, 150);
    EXPECT_LT(filled, 250);
    EXPECT_EQ(fills(7), filled);
}

TEST_F(AdSimulatorTest, RewardedVideoReportsInTheRealOrder) {
    sdk::AdSimulatorSettings s;
    s.autoClose = true;
    Make(s);
    sim->Init("key");
    Run(2.1);
    Take();
    sim->ShowRewardedVideo();
    EXPECT_EQ(sim->Overlay().kind, sdk::AdKind::RewardedVideo);
    // Unlike an interstitial, a rewarded video can be closed from its first moment.
    EXPECT_TRUE(sim->Overlay().closeAvailable);
    Run(7.0);
    // No rw_available appears in these 7 s although a load takes about 2 s: the next load waits
    // for the close. The reward carries the default placement's name because the show named none.
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"rw_unavailable", "rw_opened", "rw_started", "rw_ended",
                                        "rw_rewarded:DefaultRewardedVideo", "rw_closed"}));
    Run(2.1);  // the next one loads after the close
    EXPECT_EQ(Take(), std::vector<std::string>{"rw_available"});
}

TEST_F(AdSimulatorTest, RewardedVideoClosedEarlyNeitherEndsNorRewards) {
    sim->Init("key");
    Run(2.1);
    Take();
    sim->ShowRewardedVideo();
    Run(1.0);
    // Closing after 1 s, before the video has ended, must leave out both rw_ended and rw_rewarded.
    EXPECT_TRUE(sim->PressClose());
    Run(0.1);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"rw_unavailable", "rw_opened", "rw_started", "rw_closed"}));
}

TEST_F(AdSimulatorTest, ShowingWithNothingLoadedFails) {
    sim->Init("key");
    // No time has run since Init, so the rewarded video is not loaded either.
    sim->ShowInterstitial("FS45");
    sim->ShowRewardedVideo();
    Run(0.1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"fs_show_failed", "rw_show_failed"}));
    EXPECT_EQ(sim->Overlay().kind, sdk::AdKind::None);
}

// One advertisement at a time: a show asked for while another is on screen fails with the
// SDK's code and leaves the one on screen, and the loaded one, as they were.
TEST_F(AdSimulatorTest, ShowWhileAnotherAdIsOnScreenFailsAndKeepsBoth) {
    std::vector<std::string> failed;
    // Added beside the fixture's handlers, which drop the code this test needs.
    sim->Events().interstitialAdShowFailed +=
        [&](sdk::AdError e) { failed.push_back("fs_show_failed:" + std::to_string(e.code)); };
    sim->Events().rewardedVideoAdShowFailed +=
        [&](sdk::AdError e) { failed.push_back("rw_show_failed:" + std::to_string(e.code)); };

    sim->Init("key");
    sim->LoadInterstitial();
    Run(2.5);  // both kinds loaded
    ASSERT_TRUE(sim->IsInterstitialReady());
    ASSERT_TRUE(sim->IsRewardedVideoAvailable());

    sim->ShowRewardedVideo();
    ASSERT_EQ(sim->Overlay().kind, sdk::AdKind::RewardedVideo);
    sim->ShowInterstitial("FS45");
    sim->ShowRewardedVideo();
    Run(0.1);
    EXPECT_EQ(failed, (std::vector<std::string>{"fs_show_failed:520", "rw_show_failed:520"}));
    EXPECT_EQ(sim->Overlay().kind, sdk::AdKind::RewardedVideo);
    EXPECT_TRUE(sim->IsInterstitialReady());  // still there for the next show
    // A refused show is not counted.
    EXPECT_EQ(sim->Stats().interstitialShows, 0);

    ASSERT_TRUE(sim->PressClose());
    failed.clear();
    // No frame runs between the close and this show, so PressClose must free the screen before it
    // returns.
    sim->ShowInterstitial("FS45");
    EXPECT_EQ(sim->Overlay().kind, sdk::AdKind::Interstitial);
    EXPECT_EQ(sim->Overlay().placement, "FS45");
    EXPECT_FALSE(sim->IsInterstitialReady());
    Run(0.1);
    EXPECT_TRUE(failed.empty());
}

TEST_F(AdSimulatorTest, LoadsBeforeInitFail) {
    sim->LoadInterstitial();
    // One frame is enough: the refusal does not wait out a load time.
    Run(0.1);
    EXPECT_EQ(Take(), std::vector<std::string>{"fs_load_failed:510"});
}

TEST_F(AdSimulatorTest, BannerLoadsAtTheBottomAndShowsWhenDisplayed) {
    sim->Init("key");
    sim->LoadBanner(sdk::BannerSize::Smart, sdk::BannerPosition::Bottom);
    Run(0.6);
    EXPECT_EQ(Take(), std::vector<std::string>{"bn_loaded"});
    EXPECT_TRUE(sim->Banner().loaded);
    EXPECT_FALSE(sim->Banner().visible);
    sim->DisplayBanner();
    EXPECT_TRUE(sim->Banner().visible);
    // Zero is the bottom edge, and a width of 1 is the whole screen.
    EXPECT_FLOAT_EQ(sim->Banner().rect.y, 0.0f);
    EXPECT_FLOAT_EQ(sim->Banner().rect.width, 1.0f);
    EXPECT_TRUE(sim->ClickBanner());
    sim->HideBanner();
    EXPECT_FALSE(sim->Banner().visible);
    EXPECT_FALSE(sim->ClickBanner());
    Run(0.1);
    // One entry for two clicks: the click on the hidden banner returned false and raised nothing.
    EXPECT_EQ(Take(), std::vector<std::string>{"bn_clicked"});
}

TEST_F(AdSimulatorTest, PauseHoldsTheSdksClock) {
    sim->Init("key");
    sim->LoadInterstitial();
    sim->OnApplicationPause(true);
    // The world keeps ticking, yet these 5 s, far more than the load needs, must not count towards
    // it.
    Run(5);
    EXPECT_FALSE(sim->IsInterstitialReady());
    sim->OnApplicationPause(false);
    Run(1.1);
    EXPECT_TRUE(sim->IsInterstitialReady());
}

TEST_F(AdSimulatorTest, AdvertiserIdIsTheDevicesStableId) {
    std::string id = sim->GetAdvertiserId();
    EXPECT_EQ(id.size(), 36u);
    // A repeated call must give the id already made, not a new one.
    EXPECT_EQ(sim->GetAdvertiserId(), id);
}

}  // namespace
