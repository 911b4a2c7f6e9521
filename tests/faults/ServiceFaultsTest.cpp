// Outside services that fail: the event-analytics back end throwing on every call, and the ad
// network filling no request. The player plays on, what was saved stays saved, and the log says
// what failed without filling up.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "data/Profile.h"
#include "engine/Log.h"
#include "sdk/Services.h"
#include "sdk/ads/AdSimulator.h"
#include "sdk/analytics/EventAnalytics.h"
#include "services/Ads.h"
#include "services/GameServices.h"
#include "tests/faults/GamePlay.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro {
namespace {

// How far a back end that throws gets before it does.
enum class Breaks {
    AtTheCheck,     // every call throws, the dependency check too
    AfterTheCheck,  // the check reports "available", every later call throws
    AtEveryEvent,   // the check and the collection switch work, events and user ids throw
};

// A back end that throws from every call from some point on. Its dependency check reports
// "available" from a worker thread, as a real one does.
class ThrowingEventAnalytics : public sdk::EventAnalytics {
  public:
    explicit ThrowingEventAnalytics(Breaks breaks) : _breaks(breaks) {}
    ~ThrowingEventAnalytics() override {
        if (_worker.joinable()) _worker.join();
    }
    void CheckAndFixDependenciesAsync(std::function<void(sdk::DependencyStatus)> done) override {
        if (_breaks == Breaks::AtTheCheck) Throw("the dependency check");
        _worker = std::thread([done = std::move(done)] { done(sdk::DependencyStatus::Available); });
    }
    void SetAnalyticsCollectionEnabled(bool enabled) override {
        if (_breaks != Breaks::AtEveryEvent) Throw("the collection switch");
        _enabled = enabled;
    }
    bool CollectionEnabled() const override { return _enabled; }
    void LogEvent(const std::string& name) override { Throw(name); }
    void LogEvent(const std::string& name, const std::vector<Parameter>&) override { Throw(name); }
    void SetUserId(const std::string&) override { Throw("the user id"); }

    std::atomic<int> calls{0};

  private:
    void Throw(const std::string& what) {
        ++calls;
        throw std::runtime_error("analytics back end rejected " + what);
    }
    Breaks _breaks;
    std::atomic<bool> _enabled{false};
    std::thread _worker;
};

class ThrowingAnalytics : public ::testing::TestWithParam<Breaks> {};

TEST_P(ThrowingAnalytics, CostsOnlyItsEvents) {
    Testing::TempDataDir dir;
    engine::LogCapture log;
    auto owned = std::make_unique<ThrowingEventAnalytics>(GetParam());
    ThrowingEventAnalytics* backEnd = owned.get();
    sdk::Services::Set<sdk::EventAnalytics>(std::move(owned));
    Faults::PlayedGame game;
    Profile::Instance()->SetCoinAmount(9);
    ASSERT_EQ(game.PlayLevels(3), 3) << "the game stopped playing";
    game.Frames(2);
    EXPECT_GT(backEnd->calls.load(), 0);
    const auto save = Faults::ReadSave(Profile::SavePath());
    ASSERT_TRUE(save);
    EXPECT_EQ(save->nCoins, Profile::Instance()->CoinAmount());  // 9 and what the wins paid
    EXPECT_GE(save->nCoins, 9);
    EXPECT_GE(save->playCount, 3);
    Ads* ads = Ads::Instance();
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->GetState(), Ads::State::Initialized) << "advertising did not start";
    // Each failed call is one line, and nothing else complains.
    const int lines = log.Count(engine::LogLevel::Error, "EventAnalytics: ");
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, backEnd->calls.load());
    EXPECT_EQ(log.Count(engine::LogLevel::Error) + log.Count(engine::LogLevel::Warning), lines);
}

INSTANTIATE_TEST_SUITE_P(Faults, ThrowingAnalytics,
                         ::testing::Values(Breaks::AtTheCheck, Breaks::AfterTheCheck,
                                           Breaks::AtEveryEvent),
                         [](const auto& info) -> std::string {
                             switch (info.param) {
                                 case Breaks::AtTheCheck:
                                     return "AtTheCheck";
                                 case Breaks::AfterTheCheck:
                                     return "AfterTheCheck";
                                 case Breaks::AtEveryEvent:
                                     return "AtEveryEvent";
                             }
                             return "Unknown";
                         });

TEST(AdNetworkWithoutFill, TheGamePlaysOnWithoutAdsAndTheLoadsStayFew) {
    Testing::TempDataDir dir;
    engine::LogCapture log;
    sdk::AdSimulatorSettings settings;
    settings.fillRate = 0;  // every load and so every show fails, as `--ad-fill 0`
    settings.autoClose = true;
    auto owned = std::make_unique<sdk::AdSimulator>(settings);
    sdk::AdSimulator* network = owned.get();
    sdk::Services::Set<sdk::AdMediation>(std::move(owned));
    Faults::PlayedGame game;
    ASSERT_EQ(game.PlayLevels(1), 1);
    auto* services = game.World().FindObjectOfType<GameServices>();
    ASSERT_NE(services, nullptr);
    services->RequestDebugVideo();
    ASSERT_EQ(game.PlayLevels(5), 5) << "the game stopped playing";
    game.Frames(2);

    EXPECT_EQ(services->LastDebugOutcome(), RewardedVideoState::NotReady);
    EXPECT_EQ(log.Count(std::string("Toast: ") + Ads::NoVideoMessage), 1);
    EXPECT_GE(services->InterstitialRequests(), 1) << "no level break asked for an interstitial";
    EXPECT_EQ(services->InterstitialsShown(), 0);
    const auto& stats = network->Stats();
    EXPECT_EQ(stats.interstitialShows + stats.rewardedShows, 0);
    EXPECT_EQ(stats.interstitialFills + stats.rewardedFills + stats.bannerFills, 0);
    // Loads are retried a few times or after a pause, never every frame (6000 frames here).
    const float seconds = game.World().GetTime().realtimeSinceStartup;
    EXPECT_LE(stats.interstitialLoads,
              (services->InterstitialRequests() + 1) * Ads::MAXInterstitialAttempts);
    EXPECT_LE(stats.rewardedLoads, seconds / 5);
    EXPECT_LE(stats.bannerLoads, 7);
    const auto save = Faults::ReadSave(Profile::SavePath());
    ASSERT_TRUE(save);
    EXPECT_EQ(save->playCount, 6);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

}  // namespace
}  // namespace Kelvarro
