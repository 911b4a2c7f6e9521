// A whole headless session: the built-in player plays twelve levels with monetisation wired in,
// and the analytics files hold what a real session would have sent.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "app/Autoplay.h"
#include "app/Game.h"
#include "data/Profile.h"
#include "engine/Application.h"
#include "sdk/Services.h"
#include "sdk/ads/AdSimulator.h"
#include "sdk/common/JsonLines.h"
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

TEST(Session, TwelveLevelsLeaveTheEventsOfARealSession) {
    TempDataDir dir;
    sdk::Services::Clear();
    engine::Application::SetHeadless(true);
    GameServices::InstallAdSimulator(1.0, 7);  // as the program does before the game starts
    std::FILE* sink = std::fopen("/dev/null", "w");
    int levels = 0, interstitialRequests = 0, playCount = 0;
    {
        Game game;
        GameServices* services = GameServices::Create();
        Autoplay player(12, sink);
        for (int64_t frame = 1; frame <= 60 * 60 * 30 && !player.Finished(); ++frame) {
            player.BeforeFrame(game.World(), frame);
            game.Step();
            player.AfterFrame(game.World(), frame);
        }
        levels = player.FinishedLevels();
        interstitialRequests = services->InterstitialRequests();
        playCount = Profile::Instance()->PlayCount();
        game.StepFrames(2);  // the last save
        game.Quit();
    }
    std::fclose(sink);
    sdk::Services::Clear();
    engine::Application::SetHeadless(false);

    ASSERT_EQ(levels, 12);
    EXPECT_EQ(playCount, 12);
    EXPECT_EQ(interstitialRequests, 11);  // every break between two levels

    auto events =
        CountBy(sdk::ReadJsonLines((dir.Path() / "analytics/events.jsonl").string()), "event");
    auto design =
        CountBy(sdk::ReadJsonLines((dir.Path() / "analytics/design.jsonl").string()), "eventId");
    auto tokens =
        CountBy(sdk::ReadJsonLines((dir.Path() / "analytics/attribution.jsonl").string()), "token");
    EXPECT_EQ(events, design);  // both services saw the same events
    EXPECT_GE(events["ad_fs_requested"], 1);
    EXPECT_GE(events["ad_fs_shown"], 1);
    // Each request that passed the rules was either shown or said why not.
    EXPECT_EQ(events["ad_fs_requested"], events["ad_fs_shown"] + events["ad_fs_ready"] +
                                             events["ad_fs_load_failed"] +
                                             events["ad_fs_not_ready"]);
    EXPECT_EQ(events["ad_bn_clicked"], 0);  // the player's presses on the duel buttons stay theirs
    EXPECT_EQ(events["ad_fs_shown"], tokens["b4vyds"]);
    EXPECT_GE(events["ad_bn_loaded"], 1);
}

}  // namespace
}  // namespace Kelvarro::Testing
