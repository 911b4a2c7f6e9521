#include <limits>

#include "AdsFixture.h"
#include "data/Profile.h"
#include "services/Config.h"
#include "services/GameServices.h"
#include "services/ServicesTrace.h"

namespace Kelvarro::Testing {
namespace {

using Names = std::vector<std::string>;

// Drives the services with the battle's announcements, as a level's scene makes them.
class GameServicesTest : public AdsTest {
  protected:
    GameServices* Boot(GameServicesOptions options = {}) {
        services = GameServices::Create(options);
        return services;
    }
    // Starts advertising through the configuration, as at launch.
    void LoadConfiguration() {
        remote->CompleteDefaults();
        world->Frame(1, 0.25);
    }
    void Announce(LevelMoment moment, int index, bool won = true) {
        LevelAnnouncer::Announce({moment, static_cast<uint64_t>(index + 1), won});
    }
    void PlayLevel(int index, bool won = true) {
        Announce(LevelMoment::Start, index);
        world->Frame(1, 0.25);
        Announce(LevelMoment::Fight, index);
        world->Frame(1, 0.25);
        Announce(LevelMoment::End, index, won);  // the result is up
        world->Frame(1, 0.25);
    }

    GameServices* services = nullptr;
};

TEST_F(GameServicesTest, LaunchStartsConfigAndAttributionThenBannersOnceAdsRun) {
    Boot();
    EXPECT_EQ(Config::Instance()->GetState(), Config::State::Initializing);
    EXPECT_TRUE(AttributionTracker::Instance()->Initialized());
    EXPECT_EQ(design->initializations, 1);
    world->Frame(2, 0.25);
    EXPECT_EQ(ads->Count("LoadBanner:smart:bottom"), 0);  // advertising has not started
    LoadConfiguration();
    world->Frame(1, 0.25);
    EXPECT_TRUE(A().BannerAllowed());
    EXPECT_EQ(ads->Count("LoadBanner:smart:bottom"), 1);
    ads->events.bannerAdLoaded.Invoke();
    EXPECT_EQ(ads->Count("DisplayBanner"), 1);
    world->Frame(5, 0.25);
    EXPECT_EQ(ads->Count("LoadBanner:smart:bottom"), 1);

    // Becoming VIP takes the banner away.
    P().SetVip(true);
    world->Frame(3, 0.25);
    EXPECT_EQ(ads->Count("HideBanner"), 1);
}

TEST_F(GameServicesTest, FinishedLevelsCountAsGamesAndTheNextAsksForAnInterstitial) {
    Boot();
    LoadConfiguration();
    const int before = P().PlayCount();
    PlayLevel(0);
    EXPECT_EQ(P().PlayCount(), before + 1);
    EXPECT_EQ(services->InterstitialRequests(), 0);  // the first level follows no break
    Announce(LevelMoment::End, 0, false);  // the other warrior falling too counts nothing more
    world->Frame(2, 0.25);
    EXPECT_EQ(P().PlayCount(), before + 1);

    PlayLevel(1);
    EXPECT_EQ(services->LevelsStarted(), 2);
    EXPECT_EQ(services->LevelsFinished(), 2);
    EXPECT_EQ(services->InterstitialRequests(), 1);
    EXPECT_EQ(P().PlayCount(), before + 2);
    // Early in the run the capping rules refuse, silently.
    EXPECT_TRUE(Logged().empty());

    // Once the rules allow it, the break hands one to the SDK.
    RunUntil(60.0f);
    FinishLoad();
    PlayLevel(2);
    EXPECT_EQ(services->InterstitialsShown(), 1);
    EXPECT_EQ(ads->Count("ShowInterstitial:FS45"), 1);
}

TEST_F(GameServicesTest, ALevelLeftWithoutAResultIsNoBreak) {
    Boot();
    LoadConfiguration();
    Announce(LevelMoment::Start, 0);
    world->Frame(1, 0.25);
    Announce(LevelMoment::End, 5);  // another battle's end is not this level's
    PlayLevel(1);                   // the first level was unloaded while still running
    EXPECT_EQ(services->InterstitialRequests(), 0);
    EXPECT_EQ(services->LevelsFinished(), 1);
}

// The played-game count comes from the save file; one that already stands at the largest count
// stays there instead of overflowing.
TEST_F(GameServicesTest, PlayCountAtItsLargestStaysThere) {
    Boot();
    P().SetPlayCount(std::numeric_limits<int32_t>::max());
    PlayLevel(0);
    EXPECT_EQ(services->LevelsFinished(), 1);
    EXPECT_EQ(P().PlayCount(), std::numeric_limits<int32_t>::max());
    P().SetPlayCount(41);
    PlayLevel(1);
    EXPECT_EQ(P().PlayCount(), 42);
}

TEST_F(GameServicesTest, DebugKeyRequestsARewardedVideoForTheDebugPlace) {
    Boot();
    LoadConfiguration();
    ads->rewardedVideoAvailable = true;
    world->Key(engine::KeyCode::R);
    EXPECT_EQ(ads->Count("ShowRewardedVideo"), 1);
    EXPECT_EQ(A().RewardedVideoTriggerPlace(), "debug");
    ads->events.rewardedVideoAdOpened.Invoke();
    ads->events.rewardedVideoAdEnded.Invoke();
    ads->events.rewardedVideoAdClosed.Invoke();
    EXPECT_EQ(services->LastDebugOutcome(), RewardedVideoState::Watched);
}

TEST_F(GameServicesTest, AdsDemoAsksOnceAfterAdvertisingStarts) {
    Boot({.adsDemo = true, .adsDemoDelay = 5.0f});
    RunUntil(10.0f);
    EXPECT_EQ(Logged(), Names{});  // advertising has not started: nothing asked yet
    LoadConfiguration();
    const float started = Now();
    RunUntil(started + 4.75f);
    EXPECT_FALSE(services->LastDebugOutcome());
    RunUntil(started + 5.25f);
    EXPECT_EQ(services->LastDebugOutcome(), RewardedVideoState::NotReady);  // the SDK has none
    RunUntil(started + 20.0f);
    EXPECT_EQ(Logged(), Names{"ad_rw_not_available"});
}

TEST_F(GameServicesTest, TraceKeysReadTheManagersWithoutMakingThem) {
    auto keys = ServicesTraceKeys();
    Names names;
    for (auto& [name, read] : keys) names.push_back(name);
    EXPECT_EQ(names,
              (Names{"adsState", "interstitialState", "rewarded", "bannerShown", "configState",
                     "analyticsQueued", "paused", "playCount", "coins", "skin", "vip"}));
    for (auto& [name, read] : keys) read();
    EXPECT_EQ(world->World().FindObjectOfType<Ads>(), nullptr);
    EXPECT_EQ(world->World().FindObjectOfType<Profile>(), nullptr);

    Boot();
    LoadConfiguration();
    ads->rewardedVideoAvailable = true;
    A().ShowRewardedVideo("debug");
    std::map<std::string, nlohmann::json> values;
    for (auto& [name, read] : keys) values[name] = read();
    EXPECT_EQ(values["adsState"], "Initialized");
    EXPECT_EQ(values["interstitialState"], "NotReady");
    EXPECT_EQ(values["rewarded"], (nlohmann::json{{"place", "debug"}, {"state", "Closed"}}));
    EXPECT_EQ(values["bannerShown"], false);
    EXPECT_EQ(values["configState"], "Initialized");
    // The back end is not ready: first_open, session_start, the video's request and fill, and
    // ad_rw_clicked wait.
    EXPECT_EQ(values["analyticsQueued"], 5);
    EXPECT_EQ(values["playCount"], Profile::Instance()->PlayCount());
}

}  // namespace
}  // namespace Kelvarro::Testing
