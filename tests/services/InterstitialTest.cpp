/*
 * Checks when an interstitial may be shown, how its loading is retried and how the caller gets its
 * answer. The tests move game time with RunUntil() and play the SDK's part by invoking its events.
 * A show needs started advertising, a finished load, a player who is not VIP and the capping rules
 * on its side, so most tests run Start(), FinishLoad() and Show() in that order. Show() tells
 * whether the request was handed to the SDK, while the finished counter tells how often the
 * completion ran.
 */
#include "AdsFixture.h"
#include "services/Config.h"

namespace Kelvarro::Testing {
namespace {

using Names = std::vector<std::string>;

TEST_F(AdsTest, RewardedVideoCapHoldsInterstitialsForTheFirst45SecondsOfTheRun) {
    Start();
    // The first load is asked for 3 s after start-up, so from here there is one to finish.
    RunUntil(3.0f);
    FinishLoad();
    // The times are multiples of a quarter second, which a float holds exactly, so the tests can
    // stop just before a cap and then right on it.
    RunUntil(44.75f);
    EXPECT_FALSE(Show());  // the first time cap (30 s) has passed, but not 45 s since the start
    // A refusal runs the completion too, so the caller is not left waiting.
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(Logged().empty());  // refusals are silent
    RunUntil(45.0f);
    EXPECT_TRUE(Show());  // a difference equal to its cap allows
    EXPECT_EQ(ads->Count("ShowInterstitial:FS45"), 1);
    EXPECT_EQ(Logged(), Names{"ad_fs_requested"});
}

TEST_F(AdsTest, FirstTimeCapFromStartThenTheLaterCapFromTheLastShow) {
    // Starting at 20 s puts the end of the 30 s cap at 50 s, after the 45 s rewarded video cap, so
    // the first time cap decides.
    RunUntil(20.0f);
    Start();
    RunUntil(23.0f);
    FinishLoad();
    RunUntil(49.75f);
    EXPECT_FALSE(Show());
    RunUntil(50.0f);
    ASSERT_TRUE(Show());
    ads->interstitialReady = false;
    ads->events.interstitialAdOpened.Invoke();
    ads->events.interstitialAdShowSucceeded.Invoke();
    EXPECT_TRUE(A().InterstitialShown());
    EXPECT_FLOAT_EQ(A().LastInterstitialShowTime(), 50.0f);
    ads->events.interstitialAdClosed.Invoke();  // the next one loads while play goes on
    FinishLoad();
    // The show was at 50 s, so the later cap of 45 s ends at 95 s.
    RunUntil(94.75f);
    EXPECT_FALSE(Show());
    RunUntil(95.0f);
    EXPECT_TRUE(Show());
}

TEST_F(AdsTest, GamesRuleWinsOverTheTimeCapButNotOverTheRewardedVideoCap) {
    RunUntil(40.0f);
    Start();
    // 46 s is past the rewarded video cap of the run's start, which leaves the time cap and the
    // games rule to decide.
    RunUntil(46.0f);
    FinishLoad();
    AddPlays(9);
    EXPECT_FALSE(Show());  // 6 s of the 30 s cap, and one game short
    AddPlays(1);
    ASSERT_TRUE(Show());
    ads->events.interstitialAdShowSucceeded.Invoke();
    // The 9 + 1 plays added before the show.
    EXPECT_EQ(A().PlaysUntilLastAd(), 10);

    // A watched rewarded video holds interstitials back, games or not.
    ads->rewardedVideoAvailable = true;
    A().ShowRewardedVideo("debug");
    ads->events.rewardedVideoAdOpened.Invoke();
    ads->events.rewardedVideoAdEnded.Invoke();
    // Time passes between the end of the video and its closing; the 50 s expected below shows that
    // the cap counts from the close.
    RunUntil(50.0f);
    ads->events.rewardedVideoAdClosed.Invoke();
    EXPECT_FLOAT_EQ(A().LastRewardedVideoShowTime(), 50.0f);
    ads->events.interstitialAdClosed.Invoke();
    FinishLoad();
    // Twice the games needed, and by 94.75 s the last interstitial is 48.75 s old, so just the
    // rewarded video cap is left to refuse.
    AddPlays(20);
    RunUntil(94.75f);
    EXPECT_FALSE(Show());
    RunUntil(95.0f);
    EXPECT_TRUE(Show());
}

TEST_F(AdsTest, NoGamesThresholdLetsOnlyThePrerequisitesRefuse) {
    remote->remote = {{"games_for_interstitial", "0"}};
    // Makes the zero threshold visible to the first load, without a fetch.
    remote->activated = true;
    RunUntil(45.0f);
    Config::Instance()->Init();
    remote->CompleteDefaults();
    world->Frame(1, 0.25);  // the configuration loads and starts advertising
    ASSERT_EQ(A().GetState(), Ads::State::Initialized);
    EXPECT_EQ(Config::Instance()->GamesForInterstitial(), 0);
    RunUntil(48.5f);
    EXPECT_FALSE(Show());  // a load cycle is under way
    FinishLoad();
    EXPECT_TRUE(Show());  // 3.5 s after start-up, far inside the time cap
}

TEST_F(AdsTest, VipPlayerIsNeverShownAnInterstitial) {
    P().SetVip(true);
    Start();
    RunUntil(3.0f);
    FinishLoad();
    // With 50 plays, 100 s and a finished load, VIP is the one reason left to refuse.
    AddPlays(50);
    RunUntil(100.0f);
    EXPECT_FALSE(Show());
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(Logged().empty());
    EXPECT_EQ(ads->Count("ShowInterstitial:FS45"), 0);
}

TEST_F(AdsTest, LoadCycleMakesThreeAttemptsThenWaitsForTheNextRequest) {
    Start();
    RunUntil(2.75f);
    EXPECT_EQ(ads->Count("LoadInterstitial"), 0);  // the start-up delay is 3 s of game time
    RunUntil(3.0f);
    EXPECT_EQ(ads->Count("LoadInterstitial"), 1);
    EXPECT_TRUE(A().RequestingInterstitial());
    // A failed load is followed at once by the next attempt, so two failures bring the count from
    // one to three.
    FailLoad();
    FailLoad();
    EXPECT_EQ(ads->Count("LoadInterstitial"), 3);
    EXPECT_TRUE(A().RequestingInterstitial());
    FailLoad();
    EXPECT_EQ(ads->Count("LoadInterstitial"), 3);  // given up
    EXPECT_EQ(A().InterstitialAttempts(), 3);
    EXPECT_FALSE(A().RequestingInterstitial());
    EXPECT_EQ(A().GetInterstitialState(), InterstitialState::LoadFailed);

    RunUntil(45.0f);
    // The refused request is what starts loading again, with the attempts counted from zero.
    EXPECT_FALSE(Show());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(Logged(), (Names{"ad_fs_requested", "ad_fs_load_failed"}));
    EXPECT_EQ(ads->Count("LoadInterstitial"), 4);  // a new cycle
    EXPECT_EQ(A().InterstitialAttempts(), 0);
    EXPECT_EQ(A().GetInterstitialState(), InterstitialState::NotReady);
}

TEST_F(AdsTest, RequestWithNothingReadyLogsWhyAndStartsANewCycle) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* expected;
    };
    const Case cases[] = {
        {"loaded but the SDK lost it",
         [this] {
             // Advertising starts at 45 s in these cases, so the first load is due at 48 s.
             RunUntil(48.0f);
             FinishLoad();
             // The manager still believes the load is good while the SDK denies it; the logged
             // event names the manager's state.
             ads->interstitialReady = false;
         },
         "ad_fs_ready"},
        {"before the first cycle", [] {}, "ad_fs_not_ready"},
    };
    for (const Case& c : cases) {
        world.reset();
        world = std::make_unique<TestWorld>();
        // The fakes outlive the world, so calls, listeners and logged events of the case before
        // must be cleared by hand.
        ads->calls.clear();
        ads->events = {};
        design->events.clear();
        RunUntil(45.0f);
        Start();
        // Meets the games rule, as the 30 s time cap has hardly begun.
        AddPlays(10);
        c.arrange();
        EXPECT_FALSE(Show()) << c.name;
        EXPECT_EQ(Logged(), (Names{"ad_fs_requested", c.expected})) << c.name;
        EXPECT_TRUE(A().RequestingInterstitial()) << c.name;
        // The first case has loaded once before the request and loads again; the second loads for
        // the first time, without waiting out the start-up delay.
        EXPECT_GE(ads->Count("LoadInterstitial"), 1) << c.name;
    }
}

TEST_F(AdsTest, ShownInterstitialReportsOnShowNotOnClose) {
    AttributionTracker::Instance()->Init();
    Start();
    RunUntil(3.0f);
    FinishLoad();
    RunUntil(45.0f);
    ASSERT_TRUE(Show());
    // Show() has returned true, but the completion waits for the SDK to report the show.
    EXPECT_EQ(finished, 0);
    ads->events.interstitialAdOpened.Invoke();
    ads->events.interstitialAdShowSucceeded.Invoke();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(Logged(), (Names{"ad_fs_requested", "ad_fs_shown"}));
    EXPECT_EQ(attribution->Tokens(), std::vector<std::string>{"b4vyds"});
    int loads = ads->Count("LoadInterstitial");
    ads->events.interstitialAdClosed.Invoke();
    // Closing starts the load of the next interstitial and does not answer the caller again.
    EXPECT_EQ(ads->Count("LoadInterstitial"), loads + 1);
    EXPECT_EQ(finished, 1);
}

// The completion belongs to one request: once it ran, later events of the SDK reach none.
TEST_F(AdsTest, AnInterstitialsCompletionRunsOnceAndIsThenDropped) {
    Start();
    RunUntil(3.0f);
    FinishLoad();
    RunUntil(45.0f);
    ASSERT_TRUE(Show());
    ads->events.interstitialAdShowSucceeded.Invoke();
    ads->events.interstitialAdShowSucceeded.Invoke();            // a second report of the show
    ads->events.interstitialAdShowFailed.Invoke({520, "late"});  // a stray failure
    EXPECT_EQ(finished, 1);

    ads->throwOnShowInterstitial = true;  // answered at once, and not again by a later event
    // Plays and time are both far past their limits, so this second request cannot be refused by
    // capping.
    AddPlays(100);
    FinishLoad();
    RunUntil(200.0f);
    ASSERT_TRUE(Show());
    // The exception is answered inside Show(), so the count has risen before any event arrives.
    EXPECT_EQ(finished, 2);
    ads->events.interstitialAdShowFailed.Invoke({520, "late"});
    EXPECT_EQ(finished, 2);
}

TEST_F(AdsTest, ShowThatThrowsStillAnswersTheCaller) {
    Start();
    RunUntil(3.0f);
    FinishLoad();
    RunUntil(45.0f);
    ads->throwOnShowInterstitial = true;
    EXPECT_TRUE(Show());  // it was handed to the SDK
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(A().GetState(), Ads::State::Initialized);
}

TEST_F(AdsTest, ShowFailureCountsAsAnAttemptAndAnswersTheCaller) {
    Start();
    RunUntil(3.0f);
    FinishLoad();
    RunUntil(45.0f);
    ASSERT_TRUE(Show());
    int loads = ads->Count("LoadInterstitial");
    ads->events.interstitialAdShowFailed.Invoke({520, "broken"});
    EXPECT_EQ(Logged(), (Names{"ad_fs_requested", "ad_fs_show_failed"}));
    EXPECT_EQ(ads->Count("LoadInterstitial"), loads + 1);
    // The failed show has used one attempt of the load cycle it starts.
    EXPECT_EQ(A().InterstitialAttempts(), 1);
    EXPECT_EQ(finished, 1);
}

TEST_F(AdsTest, SecondInitNeitherSubscribesTwiceNorRestartsTheSdk) {
    Start();
    Start();
    // A second round of subscriptions would make this 36.
    EXPECT_EQ(ads->events.TotalListeners(), 18u);
    EXPECT_EQ(ads->Count("Init:3c8e20b7d"), 1);
    EXPECT_EQ(ads->Count("SetUserId:ad-id-0001"), 1);
    EXPECT_EQ(eventAnalytics->UserIds(), std::vector<std::string>{"ad-id-0001"});
    EXPECT_EQ(A().GetState(), Ads::State::Initialized);
}

TEST_F(AdsTest, PauseReachesTheSdkWhateverTheState) {
    // Creates the manager so that it is in the world to hear the pause; advertising is not
    // started.
    Ads::Instance();
    world->World().NotifyPause(true);
    world->World().NotifyPause(false);
    EXPECT_EQ(ads->Count("Pause:true"), 1);
    EXPECT_EQ(ads->Count("Pause:false"), 1);
}

TEST(InterstitialPlacement, NamesTheCappingTime) {
    // A whole number is written without decimals, and a fraction is kept.
    EXPECT_EQ(Ads::InterstitialPlacement(45.0f), "FS45");
    EXPECT_EQ(Ads::InterstitialPlacement(30.5f), "FS30.5");
}

}  // namespace
}  // namespace Kelvarro::Testing
