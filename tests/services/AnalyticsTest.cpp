/*
 * Checks how events and user ids travel from the game's services to the SDKs, with recording
 * doubles at the far end. An analytics event reaches the design service at once, but the event
 * back end only after it is ready; until then it waits in a queue that a later frame drains.
 * Attribution events have no such queue: those tracked before Init are lost. Init also asks for
 * the advertising id, which is passed on to analytics as the user id. The tests give the SDKs'
 * answers by hand and run frames in between, so the order of those calls decides what is recorded.
 */
#include "ServicesFixture.h"
#include "engine/Log.h"
#include "services/Ads.h"
#include "services/Analytics.h"
#include "services/AttributionTracker.h"
#include "services/Config.h"

namespace Kelvarro::Testing {
namespace {

using Parameter = sdk::EventAnalytics::Parameter;

class AnalyticsTest : public ServicesTest {
  protected:
    Analytics& analytics() { return *Analytics::Instance(); }
};

TEST_F(AnalyticsTest, EventsWaitUntilTheBackEndIsReadyAndLeaveInOrder) {
    analytics().LogEvent("first");
    analytics().LogEvent("second", "place", "debug");
    analytics().LogEvent("third", "a", "1", "b", "2");
    // Three events, but the design service is set up a single time.
    EXPECT_EQ(design->initializations, 1);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"first", "second", "third"}));  // design: at once
    // Frames alone do not drain the queue; readiness has to come first.
    world->Frame(3);
    EXPECT_TRUE(eventAnalytics->events.empty());
    EXPECT_EQ(analytics().QueuedCount(), 3u);

    MakeAnalyticsReady();
    analytics().LogEvent("after_ready");  // sent now, ahead of the queue still waiting
    ASSERT_EQ(eventAnalytics->events.size(), 1u);
    world->Frame();
    EXPECT_EQ(eventAnalytics->Names(),
              (std::vector<std::string>{"after_ready", "first", "second", "third"}));
    EXPECT_EQ(analytics().QueuedCount(), 0u);
    auto& e = eventAnalytics->events;
    // Index 0 is after_ready, so the queued events start at 1. One logged without parameters is
    // sent without them, not with an empty list.
    EXPECT_FALSE(e[1].withParameters);
    EXPECT_EQ(e[2].parameters, (std::vector<Parameter>{{"place", "debug"}}));
    EXPECT_EQ(e[3].parameters, (std::vector<Parameter>{{"a", "1"}, {"b", "2"}}));
    // Drained events do not reach the design service twice.
    EXPECT_EQ(Logged().size(), 4u);
}

TEST_F(AnalyticsTest, BackEndFailureIsLoggedOnceAndTheDesignEventStillRecorded) {
    engine::LogCapture capture;
    // Makes the double throw for this event name, while others go through.
    eventAnalytics->throwOn = "broken";
    analytics().LogEvent("broken");
    analytics().LogEvent("fine");
    MakeAnalyticsReady();
    world->Frame();  // the drain meets the failure and goes on
    EXPECT_EQ(eventAnalytics->Names(), std::vector<std::string>{"fine"});
    // The first failure came while draining the queue; this one takes the direct path, which has
    // to catch it as well.
    analytics().LogEvent("broken");  // and directly, once ready
    world->Frame(3);
    // One throw from the drain and one from the direct call; the three extra frames would raise
    // the count if a rejected event were put back in the queue.
    EXPECT_EQ(eventAnalytics->throws, 2);  // never retried
    EXPECT_EQ(capture.Count(engine::LogLevel::Error,
                            "EventAnalytics: analytics back end rejected broken"),
              2);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"broken", "fine", "broken"}));
}

TEST_F(AnalyticsTest, WithoutReadinessEventsStayQueued) {
    eventAnalytics->status = sdk::DependencyStatus::UnavailableMissing;
    engine::GameObject::Create("GameManager")->AddComponent<GameManager>()->SetEnabled(false);
    // The back end's check is over, but with a status other than available. An answer alone must
    // not count as readiness.
    eventAnalytics->Complete();
    analytics().LogEvent("kept");
    // Five frames neither send the event nor discard it.
    world->Frame(5);
    EXPECT_FALSE(GameManager::AnalyticsReady());
    EXPECT_TRUE(eventAnalytics->events.empty());
    EXPECT_EQ(analytics().QueuedCount(), 1u);
}

// A back end whose user id cannot be set, failing with something that is not a std::exception.
class UserIdRefused : public sdk::RecordingEventAnalytics {
  public:
    void SetUserId(const std::string&) override {
        ++refusals;
        // An int slips past a handler for std::exception, so the callers' protection has to catch
        // everything.
        throw 7;
    }
    int refusals = 0;
};

// Both places that hand over a user id (advertising at start-up, the attribution SDK's answer
// from its own thread) cost one error line when the back end refuses, and go on.
TEST_F(AnalyticsTest, RefusedUserIdCostsOneErrorLineFromEitherCaller) {
    // The service itself is handed over with the unique_ptr; this plain pointer is kept just to
    // read the count.
    UserIdRefused* refusing = Install<sdk::EventAnalytics>(std::make_unique<UserIdRefused>());
    engine::LogCapture capture;
    Ads::Instance()->Init();
    // The refusal happens during Init, which must still finish and start the ad SDK.
    EXPECT_EQ(Ads::Instance()->GetState(), Ads::State::Initialized);
    EXPECT_EQ(ads->Count("Init:" + Config::BuiltInAdsAppKey()), 1);

    AttributionTracker::SetUserId("ad-id-0002");
    AttributionTracker::SetUserId("");  // no id: the back end is not asked
    // One refusal from Init and one from "ad-id-0002"; the empty id adds none.
    EXPECT_EQ(refusing->refusals, 2);
    EXPECT_EQ(capture.Count(engine::LogLevel::Error, Analytics::ErrorPrefix), 2);
}

class AttributionTrackerTest : public ServicesTest {};

TEST_F(AttributionTrackerTest, EventsBeforeInitAreDroppedForGood) {
    AttributionTracker::TrackEvent(AttributionTracker::RwClicked);
    AttributionTracker::TrackEvent(AttributionTracker::RwShown, "place", "debug");
    AttributionTracker::Instance()->Init();
    // Looked at after Init, when events held back would have been sent. The same call made again
    // below does arrive, so the loss was a matter of timing.
    EXPECT_TRUE(attribution->events.empty());
    AttributionTracker::TrackEvent(AttributionTracker::RwShown, "place", "debug");
    // Stops the test here if nothing was recorded, since the next lines index the first element.
    ASSERT_EQ(attribution->events.size(), 1u);
    EXPECT_EQ(attribution->events[0].token, "f9xoqe");
    EXPECT_EQ(attribution->events[0].callbackParameters,
              (std::vector<std::pair<std::string, std::string>>{{"place", "debug"}}));
}

TEST_F(AttributionTrackerTest, InitConfiguresStartsAndHandsTheAdIdToAnalytics) {
    AttributionTracker& tracker = *AttributionTracker::Instance();
    tracker.Init();
    EXPECT_TRUE(tracker.Initialized());
    ASSERT_EQ(attribution->starts.size(), 1u);
    const sdk::AttributionConfig& c = attribution->starts[0];
    EXPECT_EQ(c.appToken, "k7wq2mzd5tea");
    EXPECT_EQ(c.environment, sdk::AttributionEnvironment::Production);
    EXPECT_TRUE(c.allowSuppressLogLevel);
    EXPECT_EQ(c.logLevel, sdk::AttributionLogLevel::Verbose);
    EXPECT_FALSE(c.sendInBackground);
    EXPECT_FALSE(c.eventBufferingEnabled);
    EXPECT_TRUE(c.launchDeferredDeeplink);
    EXPECT_TRUE(static_cast<bool>(c.attributionChanged));
    // Init only asks for the id; the answer comes separately, when the test gives it.
    EXPECT_EQ(attribution->idRequests, 1);

    attribution->AnswerAdvertisingId("");
    EXPECT_TRUE(eventAnalytics->UserIds().empty());  // an empty id changes nothing
    tracker.Init();                                  // starts again, asks again
    EXPECT_EQ(attribution->starts.size(), 2u);
    std::thread sdkThread(
        [&] { attribution->AnswerAdvertisingId("38400000-8cf0-11bd-b23e-10b96e40000d"); });
    // Joined before the ids are read, so the check cannot run ahead of the answer or race with it.
    sdkThread.join();
    EXPECT_EQ(eventAnalytics->UserIds(),
              std::vector<std::string>{"38400000-8cf0-11bd-b23e-10b96e40000d"});
}

TEST_F(AttributionTrackerTest, ShownInterstitialAndWatchedVideoShareTheDefaultToken) {
    // With equal tokens, the token alone does not tell a shown interstitial from a watched video.
    // The literals below pin the values, so changing a constant in the tracker has to be matched
    // here.
    EXPECT_EQ(AttributionTracker::FsShown, AttributionTracker::RwWatched);
    EXPECT_EQ(AttributionTracker::FsShown, "b4vyds");
    EXPECT_EQ(AttributionTracker::RwClicked, "tu5nwb");
    EXPECT_EQ(AttributionTracker::LevelStart, "pz81qa");
}

}  // namespace
}  // namespace Kelvarro::Testing
