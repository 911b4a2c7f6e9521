#include "AdsFixture.h"
#include "services/Config.h"

namespace Kelvarro::Testing {
namespace {

using Names = std::vector<std::string>;

class RewardedTest : public AdsTest {
  protected:
    RewardedTest() { AttributionTracker::Instance()->Init(); }
    // The callback appends, not overwrites, so comparing the whole vector also catches a request
    // that is answered twice.
    void Request(const std::string& place = "debug") {
        A().ShowRewardedVideo(place, [this](RewardedVideoState s) { outcomes.push_back(s); });
    }
    void StartReady() {
        Start();
        ads->rewardedVideoAvailable = true;
    }
    // Answers in order of arrival; empty while a request still waits for its video to finish.
    std::vector<RewardedVideoState> outcomes;
};

TEST_F(RewardedTest, RequestBeforeAdvertisingStartsIsNotReadyWithAToast) {
    ads->rewardedVideoAvailable = true;  // the SDK has one, but advertising has not started
    Request();
    EXPECT_EQ(outcomes, std::vector<RewardedVideoState>{RewardedVideoState::NotReady});
    EXPECT_EQ(Logged(), Names{"ad_rw_not_available"});
    EXPECT_EQ(bridge->ToastTexts(), Names{"No video available at the moment. Try again later"});
    EXPECT_EQ(ads->Count("ShowRewardedVideo"), 0);
    EXPECT_FALSE(LoadingShown());
}

TEST_F(RewardedTest, NothingAvailableOfflineSaysSo) {
    Start();
    // With no video available, reachability alone picks the message: this toast differs from the
    // "No video available" one that an online player gets.
    engine::Application::SetInternetReachability(
        engine::Application::NetworkReachability::NotReachable);
    Request();
    EXPECT_EQ(outcomes, std::vector<RewardedVideoState>{RewardedVideoState::NotReady});
    EXPECT_EQ(bridge->ToastTexts(), Names{"No internet connection. Try again"});
}

TEST_F(RewardedTest, WatchedVideoRewardsTheCallerAndHoldsInterstitialsBack) {
    StartReady();
    RunUntil(10.0f);
    Request("shop");
    EXPECT_EQ(ads->Count("ShowRewardedVideo"), 1);
    EXPECT_TRUE(LoadingShown());  // covers the screen until the video opens
    EXPECT_TRUE(A().RewardedVideoUnderWay());
    ads->events.rewardedVideoAdOpened.Invoke();
    EXPECT_FALSE(LoadingShown());
    ads->events.rewardedVideoAdStarted.Invoke();
    ads->events.rewardedVideoAdEnded.Invoke();
    ads->events.rewardedVideoAdRewarded.Invoke({"DefaultRewardedVideo", "Virtual Item", 1});
    // Neither the end of the video nor the SDK's reward event answers the caller; the answer waits
    // for the close.
    EXPECT_TRUE(outcomes.empty());
    RunUntil(20.0f);
    ads->events.rewardedVideoAdClosed.Invoke();

    EXPECT_EQ(outcomes, std::vector<RewardedVideoState>{RewardedVideoState::Watched});
    EXPECT_FALSE(A().RewardedVideoUnderWay());
    // The request was made at 10 and the close came at 20, so 20 shows that the time is taken at
    // the close and not at the request.
    EXPECT_FLOAT_EQ(A().LastRewardedVideoShowTime(), 20.0f);
    EXPECT_EQ(Logged(), (Names{"ad_rw_clicked", "ad_rw_shown", "ad_rw_watched"}));
    EXPECT_EQ(attribution->Tokens(), (Names{"tu5nwb", "f9xoqe", "b4vyds"}));
    // Events wait in a queue until the analytics back end is ready; the frame after that delivers
    // them, each with the place of the request.
    MakeAnalyticsReady();
    world->Frame();
    for (auto& e : BackEndEvents()) {
        ASSERT_TRUE(e.withParameters) << e.name;
        EXPECT_EQ(e.parameters, (std::vector<sdk::EventAnalytics::Parameter>{{"place", "shop"}}))
            << e.name;
    }
    EXPECT_TRUE(bridge->ToastTexts().empty());
}

TEST_F(RewardedTest, VideoClosedBeforeItEndedReportsClosedAndLeavesTheCapAlone) {
    StartReady();
    Request();
    ads->events.rewardedVideoAdOpened.Invoke();
    ads->events.rewardedVideoAdClosed.Invoke();
    // The close decides by whether the ended event came first: without it the answer is Closed, no
    // watched event is logged and the last show time stays at 0.
    EXPECT_EQ(outcomes, std::vector<RewardedVideoState>{RewardedVideoState::Closed});
    EXPECT_EQ(Logged(), (Names{"ad_rw_clicked", "ad_rw_shown"}));
    EXPECT_FLOAT_EQ(A().LastRewardedVideoShowTime(), 0.0f);
    EXPECT_FALSE(LoadingShown());
}

TEST_F(RewardedTest, ShowFailureHidesTheOverlayToastsTwiceAndReportsFailed) {
    StartReady();
    Request();
    ASSERT_TRUE(LoadingShown());
    ads->events.rewardedVideoAdShowFailed.Invoke({520, "broken"});
    EXPECT_EQ(outcomes, std::vector<RewardedVideoState>{RewardedVideoState::Failed});
    EXPECT_FALSE(LoadingShown());
    EXPECT_EQ(Logged(), (Names{"ad_rw_clicked", "ad_rw_show_failed"}));
    // One failure gives two toasts, in this order: the general message, then the one about
    // showing.
    EXPECT_EQ(bridge->ToastTexts(), (Names{"No video available at the moment. Try again later",
                                           "Video failed to show. Please retry"}));
    EXPECT_FALSE(A().RewardedVideoUnderWay());
    // A close that comes after the failure answers nobody twice.
    ads->events.rewardedVideoAdClosed.Invoke();
    EXPECT_EQ(outcomes.size(), 1u);
}

TEST_F(RewardedTest, SecondRequestWhileOneIsUnderWayIsAnsweredClosedAndTakesThePlace) {
    StartReady();
    Request("first");
    std::vector<RewardedVideoState> second;
    A().ShowRewardedVideo("second", [&](RewardedVideoState s) { second.push_back(s); });
    // The second caller is answered inside its own call, without reaching the SDK, while the first
    // keeps waiting for the running video.
    EXPECT_EQ(second, std::vector<RewardedVideoState>{RewardedVideoState::Closed});
    EXPECT_EQ(ads->Count("ShowRewardedVideo"), 1);
    ads->events.rewardedVideoAdOpened.Invoke();
    ads->events.rewardedVideoAdEnded.Invoke();
    ads->events.rewardedVideoAdClosed.Invoke();
    EXPECT_EQ(outcomes, std::vector<RewardedVideoState>{RewardedVideoState::Watched});
    MakeAnalyticsReady();
    world->Frame();
    const auto events = BackEndEvents();
    ASSERT_EQ(events.size(), 3u);
    // The click was logged before the second request, so it carries "first"; the later events read
    // the place as it stands by then. Three events in all means the refused request logged no
    // click.
    EXPECT_EQ(events[0].parameters[0].value, "first");
    EXPECT_EQ(events[1].parameters[0].value, "second");  // shown
    EXPECT_EQ(events[2].parameters[0].value, "second");  // watched
}

TEST_F(RewardedTest, RequestWithoutACallbackStillHoldsOffASecondVideo) {
    StartReady();
    A().ShowRewardedVideo("debug");
    Request();
    // Being under way doesn't depend on having a callback: the video asked for without one still
    // blocks this request, and its close still ends that state.
    EXPECT_EQ(outcomes, std::vector<RewardedVideoState>{RewardedVideoState::Closed});
    EXPECT_EQ(ads->Count("ShowRewardedVideo"), 1);
    ads->events.rewardedVideoAdClosed.Invoke();
    EXPECT_FALSE(A().RewardedVideoUnderWay());
}

TEST_F(RewardedTest, VipPlayerCanStillWatch) {
    // VIP takes away banners, as the banner tests show, but not videos the player asks for.
    P().SetVip(true);
    StartReady();
    Request();
    EXPECT_EQ(ads->Count("ShowRewardedVideo"), 1);
}

TEST_F(RewardedTest, ToastsThatCannotBeMadeCostOnlyTheMessage) {
    bridge->RemoveClass("android.widget.Toast");
    engine::LogCapture capture;
    StartReady();
    Request();
    ads->events.rewardedVideoAdShowFailed.Invoke({520, "broken"});
    EXPECT_EQ(outcomes, std::vector<RewardedVideoState>{RewardedVideoState::Failed});
    EXPECT_FALSE(LoadingShown());
    // Two errors, one for each toast of a failed show; the caller's answer and the hiding of the
    // overlay don't depend on them.
    EXPECT_EQ(capture.Count(engine::LogLevel::Error, "ads: message not shown"), 2);
}

class BannerTest : public AdsTest {
  protected:
    void StartAndAllow() {
        Start();
        A().AllowBanners();
    }
};

TEST_F(BannerTest, AllowedBannerLoadsAtTheBottomAndShowsOnceLoaded) {
    StartAndAllow();
    EXPECT_EQ(ads->Count("LoadBanner:smart:bottom"), 1);
    EXPECT_EQ(ads->Count("DisplayBanner"), 0);
    ads->events.bannerAdLoaded.Invoke();
    EXPECT_TRUE(A().BannerReady());
    EXPECT_EQ(ads->Count("DisplayBanner"), 1);
    ads->events.bannerAdClicked.Invoke();
    EXPECT_EQ(Logged(), (Names{"ad_bn_loaded", "ad_bn_shown", "ad_bn_clicked"}));
}

TEST_F(BannerTest, NeverLoadedForAVipPlayerOrWithBannersDisabled) {
    for (bool vip : {true, false}) {
        world.reset();
        world = std::make_unique<TestWorld>();
        ads->calls.clear();
        ads->events = {};
        design->events.clear();
        P().SetVip(vip);
        Config::Instance()->SetBannerEnabled(vip);  // each case lacks one of the two
        StartAndAllow();
        ads->events.bannerAdLoaded.Invoke();  // even a banner the SDK loads on its own
        EXPECT_EQ(ads->Count("LoadBanner:smart:bottom"), 0) << vip;
        EXPECT_EQ(ads->Count("DisplayBanner"), 0) << vip;
        // The load is logged even when the banner may not be displayed; only the shown event is
        // missing.
        EXPECT_EQ(Logged(), Names{"ad_bn_loaded"}) << vip;
    }
}

TEST_F(BannerTest, NotAllowedOrNotStartedMeansNoBanner) {
    Ads::Instance();
    A().AllowBanners();  // before start-up
    EXPECT_EQ(ads->Count("LoadBanner:smart:bottom"), 0);
    // A fresh world, so that the permission given above doesn't carry over to the half that tests
    // its absence.
    world.reset();
    world = std::make_unique<TestWorld>();
    Start();  // started, never allowed
    ads->events.bannerAdLoaded.Invoke();
    EXPECT_EQ(ads->Count("DisplayBanner"), 0);
}

TEST_F(BannerTest, FailedLoadWaitsForTheNextShowAndBrokenCallsAreIgnored) {
    StartAndAllow();
    ads->events.bannerAdLoadFailed.Invoke({509, "No fill"});
    EXPECT_FALSE(A().BannerReady());
    EXPECT_EQ(ads->Count("LoadBanner:smart:bottom"), 1);  // no retry of its own
    // Allowing banners again is what asks for a new load after a failure, taking the count from 1
    // to 2.
    A().AllowBanners();
    EXPECT_EQ(ads->Count("LoadBanner:smart:bottom"), 2);
    ads->throwOnBanner = true;
    ads->events.bannerAdLoaded.Invoke();
    // The display call throws here, yet the shown event is still logged and nothing escapes to the
    // test.
    EXPECT_EQ(Logged(), (Names{"ad_bn_load_failed", "ad_bn_loaded", "ad_bn_shown"}));
    A().HideBanner();
    EXPECT_EQ(ads->Count("HideBanner"), 1);
    // Hiding keeps the loaded banner, so it still counts as ready.
    EXPECT_TRUE(A().BannerReady());
}

}  // namespace
}  // namespace Kelvarro::Testing
