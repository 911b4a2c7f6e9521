#include "ServicesFixture.h"
#include "engine/Log.h"
#include "services/Ads.h"
#include "services/Analytics.h"
#include "services/AttributionTracker.h"
#include "services/Config.h"

namespace Kelvarro::Testing {
namespace {

// A back end whose user id cannot be set, failing with something that is not a std::exception.
class UserIdRefused : public sdk::RecordingEventAnalytics {
  public:
    void SetUserId(const std::string&) override {
        ++refusals;
        throw 7;
    }
    int refusals = 0;
};

class ReviewUserIdTest : public ServicesTest {
  protected:
    ReviewUserIdTest() {
        refusing = Install<sdk::EventAnalytics>(std::make_unique<UserIdRefused>());
    }
    UserIdRefused* refusing = nullptr;
};

// Both places that hand over a user id (advertising at start-up, the attribution SDK's answer
// from its own thread) cost one error line when the back end refuses, and go on.
TEST_F(ReviewUserIdTest, RefusedUserIdCostsOneErrorLineFromEitherCaller) {
    engine::LogCapture capture;
    Ads::Instance()->Init();
    EXPECT_EQ(Ads::Instance()->GetState(), Ads::State::Initialized);
    EXPECT_EQ(ads->Count("Init:" + Config::BuiltInAdsAppKey()), 1);

    AttributionTracker::SetUserId("ad-id-0002");
    AttributionTracker::SetUserId("");  // no id: the back end is not asked
    EXPECT_EQ(refusing->refusals, 2);
    EXPECT_EQ(capture.Count(engine::LogLevel::Error, Analytics::ErrorPrefix), 2);
}

}  // namespace
}  // namespace Kelvarro::Testing
