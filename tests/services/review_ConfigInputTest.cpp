#include <cmath>
#include <fstream>

#include "ServicesFixture.h"
#include "sdk/remoteconfig/RemoteConfig.h"
#include "services/Ads.h"
#include "services/Config.h"

namespace Kelvarro::Testing {
namespace {

// remote_config.json is written by hand: values of the wrong type, too large for a float or
// beyond 64 bits reach the rules as well-defined values, and advertising still starts.
TEST_F(ServicesTest, ReviewHostileRemoteValuesReadAsDefinedRules) {
    std::ofstream(dir.Path() / "remote_config.json") << R"({
        "interstitial_capping_time": 1e300,
        "interstitial_reward_capping_time": -1e300,
        "first_interstitial_capping_time": "soon",
        "games_for_interstitial": 9223372036854775807,
        "cheat_enabled": 5,
        "ironsource_id": 12})";
    Install<sdk::RemoteConfig>(sdk::MakeLocalRemoteConfig());
    Config& c = *Config::Instance();
    c.Init();
    ASSERT_TRUE(WaitUntil([&] { return c.GetState() == Config::State::Fetched; }));
    world->Frame();

    EXPECT_TRUE(std::isinf(c.InterstitialCappingTime()) && c.InterstitialCappingTime() > 0);
    EXPECT_TRUE(std::isinf(c.InterstitialRewardedVideoCappingTime()) &&
                c.InterstitialRewardedVideoCappingTime() < 0);
    EXPECT_EQ(c.FirstInterstitialCappingTime(), 0.0f);  // not a number: the service reads 0
    EXPECT_EQ(c.GamesForInterstitial(), -1);            // the low 32 bits of 2^63 - 1
    EXPECT_FALSE(c.CheatEnabled());
    EXPECT_EQ(c.AdsAppKey(), "12");
    EXPECT_EQ(Ads::Instance()->GetState(), Ads::State::Initialized);
    EXPECT_EQ(ads->Count("Init:12"), 1);
}

}  // namespace
}  // namespace Kelvarro::Testing
