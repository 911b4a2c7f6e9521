#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SdkTestSupport.h"
#include "engine/World.h"
#include "sdk/ads/AdSimulator.h"

namespace {

// One advertisement at a time: a show asked for while another is on screen fails with the
// SDK's code and leaves the one on screen, and the loaded one, as they were.
TEST(ReviewAdSimulatorShow, ShowWhileAnotherAdIsOnScreenFailsAndKeepsBoth) {
    sdktest::TempDataDir dir;
    engine::World world;
    sdk::AdSimulatorSettings settings;
    settings.dataDir = dir.Path();
    sdk::AdSimulator sim(settings);
    std::vector<std::string> log;
    sim.Events().interstitialAdShowFailed +=
        [&](sdk::AdError e) { log.push_back("fs_show_failed:" + std::to_string(e.code)); };
    sim.Events().rewardedVideoAdShowFailed +=
        [&](sdk::AdError e) { log.push_back("rw_show_failed:" + std::to_string(e.code)); };
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            world.GetManualClock()->Advance(0.1);
            world.Tick();
        }
    };

    sim.Init("key");
    sim.LoadInterstitial();
    run(25);  // both kinds loaded
    ASSERT_TRUE(sim.IsInterstitialReady());
    ASSERT_TRUE(sim.IsRewardedVideoAvailable());

    sim.ShowRewardedVideo();
    ASSERT_EQ(sim.Overlay().kind, sdk::AdKind::RewardedVideo);
    sim.ShowInterstitial("FS45");
    sim.ShowRewardedVideo();
    run(1);
    EXPECT_EQ(log, (std::vector<std::string>{"fs_show_failed:520", "rw_show_failed:520"}));
    EXPECT_EQ(sim.Overlay().kind, sdk::AdKind::RewardedVideo);
    EXPECT_TRUE(sim.IsInterstitialReady());  // still there for the next show
    EXPECT_EQ(sim.Stats().interstitialShows, 0);

    ASSERT_TRUE(sim.PressClose());
    log.clear();
    sim.ShowInterstitial("FS45");
    EXPECT_EQ(sim.Overlay().kind, sdk::AdKind::Interstitial);
    EXPECT_EQ(sim.Overlay().placement, "FS45");
    EXPECT_FALSE(sim.IsInterstitialReady());
    run(1);
    EXPECT_TRUE(log.empty());
}

}  // namespace
