// A remote_config.json that is malformed, or whose values have the wrong type. Advertising
// starts all the same and the game plays; a file that does not parse leaves the built-in rules.
#include <gtest/gtest.h>

#include <fstream>

#include "data/Profile.h"
#include "engine/Log.h"
#include "services/Ads.h"
#include "services/Config.h"
#include "tests/faults/GamePlay.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro {
namespace {

struct Case {
    const char* what;
    std::string text;
    bool parses;  // a JSON object: its members become the remote values
};

class BadRemoteConfig : public ::testing::TestWithParam<Case> {};

TEST_P(BadRemoteConfig, AdvertisingStartsAndTheGamePlays) {
    Testing::TempDataDir dir;
    std::ofstream(dir.Path() / "remote_config.json", std::ios::binary) << GetParam().text;
    engine::LogCapture log;
    Faults::PlayedGame game;
    ASSERT_EQ(game.PlayLevels(3), 3) << "the game stopped playing";
    game.Frames(2);

    Config* config = Config::Instance();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->GetState(), Config::State::Fetched);
    Ads* ads = Ads::Instance();
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->GetState(), Ads::State::Initialized);
    if (!GetParam().parses) {
        // A failed fetch: the defaults the game handed over are the active values.
        EXPECT_EQ(config->InterstitialCappingTime(), 45.0f);
        EXPECT_EQ(config->FirstInterstitialCappingTime(), 30.0f);
        EXPECT_EQ(config->InterstitialRewardedVideoCappingTime(), 45.0f);
        EXPECT_EQ(config->GamesForInterstitial(), 10);
        EXPECT_EQ(config->AdsAppKey(), Config::BuiltInAdsAppKey());
        EXPECT_TRUE(config->CheatEnabled());
    } else {
        // Values of the wrong type read as the service converts them: text that is no number is
        // 0, a number where text belongs is its digits, a null is no value and leaves the
        // default. The game takes them as they come.
        EXPECT_EQ(config->InterstitialCappingTime(), 0.0f);
        EXPECT_EQ(config->GamesForInterstitial(), 0);
        EXPECT_EQ(config->AdsAppKey(), "42");
        EXPECT_TRUE(config->CheatEnabled());
    }
    const auto save = Faults::ReadSave(Profile::SavePath());
    ASSERT_TRUE(save);
    EXPECT_EQ(save->playCount, 3);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

const std::string WrongTypes = R"({
  "interstitial_capping_time": "soon",
  "first_interstitial_capping_time": [1, 2],
  "interstitial_reward_capping_time": {"seconds": 45},
  "games_for_interstitial": "ten",
  "ironsource_id": 42,
  "cheat_enabled": null
})";

INSTANTIATE_TEST_SUITE_P(
    Faults, BadRemoteConfig,
    ::testing::Values(Case{"cut short", R"({"interstitial_capping_time": 12, "games_for)", false},
                      Case{"an array", "[45, 30, 10]", false},
                      Case{"binary", std::string("\x00\xff\x13{\x01", 5), false},
                      Case{"empty", "", false}, Case{"wrong types", WrongTypes, true},
                      // Not read at all: it would take the game's memory with it.
                      Case{"larger than 1 MiB",
                           R"({"games_for_interstitial": 0, "ironsource_id": 42, "pad": ")" +
                               std::string(1024 * 1024, 'p') + "\"}",
                           false}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

}  // namespace
}  // namespace Kelvarro
