// A whole headless session: the built-in player plays twelve levels with monetisation wired in,
// and the analytics files hold what a real session would have sent.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "app/Autoplay.h"
#include "app/Game.h"
#include "data/Profile.h"
#include "engine/Application.h"
#include "engine/Time.h"
#include "sdk/Services.h"
#include "sdk/ads/AdSimulator.h"
#include "sdk/common/JsonLines.h"
#include "sdk/java/Toasts.h"
#include "services/Ads.h"
#include "services/GameServices.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

std::map<std::string, int> CountBy(const std::vector<nlohmann::json>& lines, const char* key) {
    std::map<std::string, int> counts;
    for (auto& l : lines)
        if (l.contains(key)) ++counts[l[key].get<std::string>()];
    return counts;
}

struct SessionResult {
    int levels = 0, interstitialRequests = 0, playCount = 0;
    float realtime = 0;
    std::optional<RewardedVideoState> demo;
    std::map<std::string, int> events, design, tokens;
    std::vector<std::string> toasts;
};

// The program's headless run: the ad simulator, the game, the wiring and the built-in player.
SessionResult PlaySession(int levels, double fillRate, bool adsDemo) {
    TempDataDir dir;
    sdk::Services::Clear();
    sdk::java::Toasts::Clear();
    engine::Application::SetHeadless(true);
    GameServices::InstallAdSimulator(fillRate, 7);
    std::FILE* sink = std::fopen("/dev/null", "w");
    SessionResult r;
    {
        Game game;
        GameServices* services = GameServices::Create({.adsDemo = adsDemo});
        Autoplay player(levels, sink);
        for (int64_t frame = 1; frame <= 60 * 60 * 30 && !player.Finished(); ++frame) {
            player.BeforeFrame(game.World(), frame);
            game.Step();
            player.AfterFrame(game.World(), frame);
            if (auto toast = sdk::java::Toasts::Current())
                if (r.toasts.empty() || r.toasts.back() != toast->text)
                    r.toasts.push_back(toast->text);
        }
        r.levels = player.FinishedLevels();
        r.interstitialRequests = services->InterstitialRequests();
        r.playCount = Profile::Instance()->PlayCount();
        r.demo = services->LastDebugOutcome();
        r.realtime = engine::Time::RealtimeSinceStartup();
        game.StepFrames(2);
        game.Quit();
    }
    std::fclose(sink);
    sdk::Services::Clear();
    sdk::java::Toasts::Clear();
    engine::Application::SetHeadless(false);
    r.events =
        CountBy(sdk::ReadJsonLines((dir.Path() / "analytics/events.jsonl").string()), "event");
    r.design =
        CountBy(sdk::ReadJsonLines((dir.Path() / "analytics/design.jsonl").string()), "eventId");
    r.tokens =
        CountBy(sdk::ReadJsonLines((dir.Path() / "analytics/attribution.jsonl").string()), "token");
    return r;
}

TEST(Session, TwelveLevelsLeaveTheEventsOfARealSession) {
    SessionResult r = PlaySession(12, 1.0, /*adsDemo=*/true);
    ASSERT_EQ(r.levels, 12);
    EXPECT_EQ(r.playCount, 12);
    EXPECT_EQ(r.interstitialRequests, 11);  // every break between two levels
    EXPECT_EQ(r.events, r.design);          // both services saw the same events
    auto& e = r.events;
    EXPECT_GE(e["ad_fs_requested"], 1);
    EXPECT_GE(e["ad_fs_shown"], 1);
    // Each request that passed the rules was either shown or said why not.
    EXPECT_EQ(e["ad_fs_requested"],
              e["ad_fs_shown"] + e["ad_fs_ready"] + e["ad_fs_load_failed"] + e["ad_fs_not_ready"]);
    EXPECT_GE(e["ad_bn_loaded"], 1);
    EXPECT_EQ(e["ad_bn_clicked"], 0);  // the player's presses on the duel buttons stay theirs
    // The debug video played to its end and was rewarded.
    EXPECT_EQ(r.demo, RewardedVideoState::Watched);
    EXPECT_EQ(e["ad_rw_clicked"], 1);
    EXPECT_EQ(e["ad_rw_shown"], 1);
    EXPECT_EQ(e["ad_rw_watched"], 1);
    EXPECT_EQ(r.tokens["tu5nwb"], 1);
    EXPECT_EQ(r.tokens["f9xoqe"], 1);
    EXPECT_EQ(r.tokens["b4vyds"], e["ad_fs_shown"] + e["ad_rw_watched"]);
    EXPECT_TRUE(r.toasts.empty());
}

TEST(Session, WithNoFillNothingShowsAndTheDebugVideoExplains) {
    SessionResult r = PlaySession(3, 0.0, /*adsDemo=*/true);
    ASSERT_EQ(r.levels, 3);
    EXPECT_EQ(r.events["ad_fs_shown"], 0);
    EXPECT_EQ(r.events["ad_bn_shown"], 0);
    EXPECT_EQ(r.events["ad_bn_load_failed"], 1);
    EXPECT_EQ(r.events["ad_rw_not_available"], 1);
    EXPECT_EQ(r.demo, RewardedVideoState::NotReady);
    EXPECT_EQ(r.toasts,
              std::vector<std::string>{"No video available at the moment. Try again later"});
}

}  // namespace
}  // namespace Kelvarro::Testing
