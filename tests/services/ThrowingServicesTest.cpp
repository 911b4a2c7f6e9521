// Outside services that throw from a call the game makes: the call counts as failed, one error
// line names it, and what the game does next is what it does when the service reports a
// failure.
#include <set>
#include <stdexcept>
#include <string>

#include "AdsFixture.h"
#include "engine/Log.h"
#include "services/Analytics.h"
#include "services/Config.h"

namespace Kelvarro::Testing {
namespace {

using Names = std::vector<std::string>;

// Throws "<call> broke" from the calls named in `broken`, after recording them as usual.
struct Breakable {
    std::set<std::string> broken;
    void Check(const std::string& call) const {
        if (broken.count(call)) throw std::runtime_error(call + " broke");
    }
};

struct BreakableRemoteConfig : sdk::RecordingRemoteConfig, Breakable {
    void SetDefaultsAsync(sdk::ConfigDefaults defaults,
                          std::function<void(sdk::TaskStatus)> done) override {
        Check("SetDefaultsAsync");
        RecordingRemoteConfig::SetDefaultsAsync(std::move(defaults), std::move(done));
    }
    void FetchAndActivateAsync(std::function<void(sdk::TaskStatus, bool)> done) override {
        Check("FetchAndActivateAsync");
        RecordingRemoteConfig::FetchAndActivateAsync(std::move(done));
    }
    sdk::ConfigValue GetValue(const std::string& key) const override {
        Check("GetValue");
        return RecordingRemoteConfig::GetValue(key);
    }
};

struct BreakableAttribution : sdk::RecordingAttribution, Breakable {
    void Start(const sdk::AttributionConfig& config) override {
        RecordingAttribution::Start(config);
        Check("Start");
    }
    void TrackEvent(const sdk::AttributionEvent& event) override {
        Check("TrackEvent");
        RecordingAttribution::TrackEvent(event);
    }
};

struct BreakableDesign : sdk::RecordingDesignAnalytics, Breakable {
    void NewDesignEvent(const std::string& eventId) override {
        Check("NewDesignEvent");
        RecordingDesignAnalytics::NewDesignEvent(eventId);
    }
};

struct BreakableAds : sdk::RecordingAdMediation, Breakable {
    void LoadInterstitial() override {
        RecordingAdMediation::LoadInterstitial();
        Check("LoadInterstitial");
    }
    void ShowRewardedVideo() override {
        RecordingAdMediation::ShowRewardedVideo();
        Check("ShowRewardedVideo");
    }
    bool IsInterstitialReady() override {
        Check("IsInterstitialReady");
        return RecordingAdMediation::IsInterstitialReady();
    }
};

class ThrowingServices : public AdsTest {
  protected:
    ThrowingServices() {
        breakableRemote = Install<sdk::RemoteConfig>(std::make_unique<BreakableRemoteConfig>());
        breakableAttribution = Install<sdk::Attribution>(std::make_unique<BreakableAttribution>());
        breakableDesign = Install<sdk::DesignAnalytics>(std::make_unique<BreakableDesign>());
        breakableAds = Install<sdk::AdMediation>(std::make_unique<BreakableAds>());
        remote = breakableRemote;
        attribution = breakableAttribution;
        design = breakableDesign;
        ads = breakableAds;
    }
    int Failures(const std::string& call) const {
        return log.Count(engine::LogLevel::Error, call + " broke");
    }

    BreakableRemoteConfig* breakableRemote;
    BreakableAttribution* breakableAttribution;
    BreakableDesign* breakableDesign;
    BreakableAds* breakableAds;
    engine::LogCapture log;
};

// Whichever remote-configuration call throws, the rules are loaded (the built-in ones where
// the service gave none) and advertising starts, as after a failed fetch.
class ThrowingRemoteConfig : public ThrowingServices,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(ThrowingRemoteConfig, CountsAsAFailedFetch) {
    const std::string call = GetParam();
    breakableRemote->broken = {call};
    breakableRemote->remote = {{"ironsource_id", "0123abcde"}};
    Config& config = *Config::Instance();
    config.Init();
    breakableRemote->CompleteDefaults();
    if (breakableRemote->pendingFetch) breakableRemote->CompleteFetch();
    world->Frame(2);
    EXPECT_EQ(config.GetState(), Config::State::Fetched);
    EXPECT_EQ(config.LoadCount(), 1);
    EXPECT_EQ(Ads::Instance()->GetState(), Ads::State::Initialized);
    EXPECT_EQ(Failures(call), 1);
    // Only a fetch that went through brings the remote value; otherwise the built-in one.
    EXPECT_EQ(config.AdsAppKey(),
              call == "SetDefaultsAsync" ? std::string("0123abcde") : Config::BuiltInAdsAppKey());
}

INSTANTIATE_TEST_SUITE_P(Services, ThrowingRemoteConfig,
                         ::testing::Values("SetDefaultsAsync", "FetchAndActivateAsync", "GetValue"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(ThrowingServices, AnAttributionSdkThatThrowsCostsItsEventsAndOneLineEach) {
    breakableAttribution->broken = {"Start"};
    AttributionTracker::Instance()->Init();
    EXPECT_FALSE(AttributionTracker::Instance()->Initialized());  // it did not start
    EXPECT_EQ(breakableAttribution->idRequests, 0);
    AttributionTracker::TrackEvent(AttributionTracker::RwClicked);
    EXPECT_TRUE(breakableAttribution->events.empty());
    EXPECT_EQ(Failures("Start"), 1);

    breakableAttribution->broken = {"TrackEvent"};
    AttributionTracker::Instance()->Init();
    ASSERT_TRUE(AttributionTracker::Instance()->Initialized());
    AttributionTracker::TrackEvent(AttributionTracker::RwClicked);
    AttributionTracker::TrackEvent(AttributionTracker::FsShown);
    EXPECT_EQ(Failures("TrackEvent"), 2);
}

TEST_F(ThrowingServices, ADesignServiceThatThrowsStillLetsTheEventThrough) {
    MakeAnalyticsReady();
    breakableDesign->broken = {"NewDesignEvent"};
    Analytics::Instance()->LogEvent("ad_bn_shown");
    ASSERT_EQ(eventAnalytics->Names(), Names{"ad_bn_shown"});
    EXPECT_EQ(Failures("NewDesignEvent"), 1);
}

// A load request that throws is a failed load: retried while the attempts allow, then left.
TEST_F(ThrowingServices, AnInterstitialLoadThatThrowsIsRetriedLikeAFailedOne) {
    breakableAds->broken = {"LoadInterstitial"};
    Start();
    RunUntil(46.0f);  // past the first capping time, so that a show below is asked for
    EXPECT_EQ(breakableAds->Count("LoadInterstitial"), Ads::MAXInterstitialAttempts);
    EXPECT_EQ(Failures("LoadInterstitial"), Ads::MAXInterstitialAttempts);
    EXPECT_EQ(A().GetInterstitialState(), InterstitialState::LoadFailed);
    EXPECT_FALSE(A().RequestingInterstitial());

    breakableAds->broken = {"IsInterstitialReady"};
    AddPlays(20);
    EXPECT_FALSE(Show());  // not ready, as far as the game can tell
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(Failures("IsInterstitialReady"), 1);
}

TEST_F(ThrowingServices, ARewardedShowThatThrowsEndsAsAFailedShow) {
    breakableAds->broken = {"ShowRewardedVideo"};
    Start();
    breakableAds->rewardedVideoAvailable = true;
    std::vector<RewardedVideoState> outcomes;
    A().ShowRewardedVideo("debug", [&](RewardedVideoState s) { outcomes.push_back(s); });
    EXPECT_EQ(outcomes, std::vector<RewardedVideoState>{RewardedVideoState::Failed});
    EXPECT_FALSE(A().RewardedVideoUnderWay());
    EXPECT_FALSE(LoadingShown());
    EXPECT_EQ(Failures("ShowRewardedVideo"), 1);
    const Names logged = Logged();
    EXPECT_NE(std::find(logged.begin(), logged.end(), "ad_rw_show_failed"), logged.end());
}

}  // namespace
}  // namespace Kelvarro::Testing
