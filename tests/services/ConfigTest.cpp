/*
 * Checks how the settings go from built-in defaults to loaded values, with the remote service
 * answered by hand in most tests. Init() hands the defaults to the service; completing them starts
 * the fetch, and each completion changes the state at once. The values themselves are read on a
 * later frame, which raises LoadCount() and sends ConfigsLoaded, so a test must run a frame
 * between an answer and the value it expects. The first load also starts advertising. The last two
 * tests use the local service, which reads a JSON file and answers from a worker thread.
 */
#include <atomic>
#include <cmath>
#include <fstream>

#include "ServicesFixture.h"
#include "core/EventManager.h"
#include "sdk/remoteconfig/RemoteConfig.h"
#include "services/Ads.h"
#include "services/Config.h"

namespace Kelvarro::Testing {
namespace {

// A plain global, since EventListener::Of takes the function as a template argument and leaves no
// place for a fixture pointer.
int g_configsLoaded = 0;
void OnConfigsLoaded() {
    ++g_configsLoaded;
}

class ConfigTest : public ServicesTest {
  protected:
    // The counter outlives the fixture, which is built anew for each test, so it goes back to zero
    // before the subscription.
    ConfigTest() {
        g_configsLoaded = 0;
        EventManager::Instance()->Subscribe(EventType::ConfigsLoaded,
                                            EventListener::Of<&OnConfigsLoaded>());
    }
    Config& config() { return *Config::Instance(); }
};

TEST_F(ConfigTest, ConstructionValuesAndDefaultsMap) {
    Config& c = config();
    EXPECT_FLOAT_EQ(c.InterstitialCappingTime(), 45.0f);
    EXPECT_FLOAT_EQ(c.FirstInterstitialCappingTime(), 30.0f);
    EXPECT_FLOAT_EQ(c.InterstitialRewardedVideoCappingTime(), 45.0f);
    EXPECT_EQ(c.GamesForInterstitial(), 10);
    EXPECT_EQ(c.AdsAppKey(), "3c8e20b7d");
    EXPECT_TRUE(c.CheatEnabled());
    EXPECT_TRUE(c.BannerEnabled());
    EXPECT_EQ(c.GetState(), Config::State::None);

    c.Init();
    EXPECT_EQ(c.GetState(), Config::State::Initializing);
    ASSERT_EQ(remote->setDefaultsCalls, 1);
    // The whole map is compared, so an extra or missing key fails as well as a wrong value.
    const sdk::ConfigDefaults expected = {
        {"ironsource_id", std::string("3c8e20b7d")}, {"interstitial_capping_time", 45.0f},
        {"interstitial_reward_capping_time", 45.0f}, {"first_interstitial_capping_time", 30.0f},
        {"games_for_interstitial", int32_t{10}},     {"cheat_enabled", true},
    };
    EXPECT_EQ(remote->lastDefaults, expected);
}

TEST_F(ConfigTest, LoadsOnTheFrameAfterEachCompletionAndStartsAdsOnce) {
    Config& c = config();
    // Both values differ from the defaults, so a later read tells which load it came from.
    remote->remote = {{"interstitial_capping_time", "60"}, {"ironsource_id", "0123abcde"}};
    c.Init();
    c.Init();  // a second call starts nothing
    world->Frame(3);
    EXPECT_EQ(c.LoadCount(), 0);  // the service has not answered: nothing moves

    remote->CompleteDefaults();
    EXPECT_EQ(c.GetState(), Config::State::Initialized);
    EXPECT_EQ(remote->fetchCalls, 1);
    world->Frame();
    EXPECT_EQ(c.LoadCount(), 1);
    EXPECT_FALSE(c.CheckEnabled());
    EXPECT_FLOAT_EQ(c.InterstitialCappingTime(), 45.0f);  // the defaults, not yet the fetch
    EXPECT_EQ(Ads::Instance()->GetState(), Ads::State::Initialized);
    EXPECT_EQ(ads->Count("Init:3c8e20b7d"), 1);
    world->Frame(3);
    EXPECT_EQ(c.LoadCount(), 1);  // rests until the fetch answers

    remote->CompleteFetch();
    EXPECT_EQ(c.GetState(), Config::State::Fetched);
    world->Frame();
    EXPECT_EQ(c.LoadCount(), 2);
    EXPECT_FLOAT_EQ(c.InterstitialCappingTime(), 60.0f);
    EXPECT_EQ(c.AdsAppKey(), "0123abcde");
    // Only the first load reached the ad SDK's start-up.
    EXPECT_EQ(ads->Count("Init:0123abcde"), 0);
    EXPECT_EQ(remote->setDefaultsCalls, 1);
    EXPECT_EQ(remote->fetchCalls, 1);
    world->Frame(3);
    // One event for each of the two loads; the three extra frames would show a third.
    EXPECT_EQ(g_configsLoaded, 2);
}

TEST_F(ConfigTest, FetchAnsweredBeforeTheFirstFrameLoadsOnce) {
    // Both answers arrive before any frame runs, so they share one load, where the test above gets
    // two.
    config().Init();
    remote->CompleteDefaults();
    remote->CompleteFetch(sdk::TaskStatus::Faulted);  // a failed fetch counts all the same
    world->Frame(4);
    EXPECT_EQ(config().LoadCount(), 1);
    EXPECT_EQ(g_configsLoaded, 1);
}

TEST_F(ConfigTest, WithoutInitNothingStarts) {
    world->Frame(10);
    EXPECT_EQ(config().LoadCount(), 0);
    EXPECT_EQ(g_configsLoaded, 0);
    EXPECT_EQ(Ads::Instance()->GetState(), Ads::State::NotInitialized);
    EXPECT_EQ(remote->setDefaultsCalls, 0);
}

TEST_F(ConfigTest, GamesForInterstitialKeepsTheLowThirtyTwoBits) {
    struct Case {
        const char* remoteValue;
        int32_t expected;
    };
    // 4294967306 is 2^32 + 10 and leaves 10; 2147483648 is 2^31, which sets just the sign bit;
    // -4294967297 is -2^32 - 1 and leaves -1.
    for (Case c : {Case{"4294967306", 10}, Case{"2147483648", INT32_MIN}, Case{"-1", -1},
                   Case{"-4294967297", -1}, Case{"7", 7}}) {
        remote->remote = {{"games_for_interstitial", c.remoteValue}};
        // No fetch is completed here, so the remote values must already be active when the first
        // load reads them.
        remote->activated = true;
        // The old world goes before the new one is built; a bare assignment would have both alive
        // for a moment. Each case needs a fresh Config, as a second Init() starts nothing.
        world.reset();
        world = std::make_unique<TestWorld>();
        Config::Instance()->Init();
        remote->CompleteDefaults();
        world->Frame();
        EXPECT_EQ(Config::Instance()->GamesForInterstitial(), c.expected) << c.remoteValue;
    }
}

TEST_F(ConfigTest, LocalServiceAnswersFromItsWorkerAndTheMainThreadReads) {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // service is made.
    std::ofstream(dir.Path() / "remote_config.json")
        << R"({"first_interstitial_capping_time": 12.5})";
    Install<sdk::RemoteConfig>(sdk::MakeLocalRemoteConfig());
    Config& c = config();
    c.Init();
    ASSERT_TRUE(WaitUntil([&] { return c.GetState() == Config::State::Fetched; }));
    ASSERT_EQ(c.GetState(), Config::State::Fetched);
    EXPECT_FLOAT_EQ(c.FirstInterstitialCappingTime(),
                    30.0f);  // nothing is copied off the main thread
    world->Frame();
    EXPECT_FLOAT_EQ(c.FirstInterstitialCappingTime(), 12.5f);
    // The file has no ironsource_id, so the default stays.
    EXPECT_EQ(c.AdsAppKey(), "3c8e20b7d");
}

// remote_config.json is written by hand: values of the wrong type, too large for a float or
// beyond 64 bits reach the rules as well-defined values, and advertising still starts.
TEST_F(ConfigTest, HostileRemoteValuesReadAsDefinedRules) {
    // 1e300 is far beyond the largest float, about 3.4e38, and is expected to become an infinity
    // that keeps its sign.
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
    // A value of the wrong type does not fall back to the default, which is true here, just as
    // "soon" gives 0 and not 30.
    EXPECT_FALSE(c.CheatEnabled());
    EXPECT_EQ(c.AdsAppKey(), "12");
    EXPECT_EQ(Ads::Instance()->GetState(), Ads::State::Initialized);
    EXPECT_EQ(ads->Count("Init:12"), 1);
}

}  // namespace
}  // namespace Kelvarro::Testing
