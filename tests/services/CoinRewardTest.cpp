// A won level's coins in the whole game: paid and saved as the win comes up, counted up on the
// result, and the x2 button's rewarded video ("double_coins"), which pays the level's coins once
// more exactly once when granted, and nothing when closed early (which says why), failed or
// unavailable; "+N" is what was added. The ad SDK is the recording double, so the test says
// how each video ends.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "app/Game.h"
#include "battle/Enemy.h"
#include "battle/Gameplay.h"
#include "battle/Player.h"
#include "data/Profile.h"
#include "data/Security.h"
#include "data/UserData.h"
#include "engine/Application.h"
#include "engine/AtomicFile.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "sdk/Services.h"
#include "sdk/ads/RecordingAdMediation.h"
#include "sdk/java/Toasts.h"
#include "services/Ads.h"
#include "services/GameServices.h"
#include "services/LevelReward.h"
#include "tests/support/GameInput.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

// The record in save.dat once the saves asked for are on the disk.
std::optional<UserData> Saved() {
    Profile::WaitForSaves();
    const engine::ReadResult file = engine::ReadFileLimited(Profile::SavePath(), 1 << 20);
    const SecurityResult plain = Security::Decrypt(file.content, Profile::Passphase());
    if (!plain) return std::nullopt;
    UserDataParse parsed = UserData::FromJson(plain.text);
    if (parsed.status != UserDataParse::Status::Ok) return std::nullopt;
    return parsed.record;
}

class CoinRewardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sdk::Services::Clear();
        sdk::java::Toasts::Clear();
        engine::Application::SetHeadless(true);
        auto recording = std::make_unique<sdk::RecordingAdMediation>();
        ads = recording.get();
        sdk::Services::Set<sdk::AdMediation>(std::move(recording));
        GameServices::InstallStoreSimulator(0, 7);
        game = std::make_unique<Game>();
        GameServices::Create();
    }
    void TearDown() override {
        game.reset();
        sdk::Services::Clear();
        sdk::java::Toasts::Clear();
        engine::Application::SetHeadless(false);
    }
    // Plays into the duel and lets the enemy fall into a dead region.
    void WinALevel() {
        ASSERT_TRUE(PlayIntoTheDuel(*game));
        Gameplay::Instance()->enemy->Dead();
        game->StepFrames(2);
        reward = Gameplay::Instance()->GetGameObject().GetComponentInChildren<LevelReward>(true);
        ASSERT_TRUE(reward);
    }
    engine::Button& Double() { return *reward->doubleButton; }
    // Frames, noting each message that comes on screen.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            game->Step();
            if (auto toast = sdk::java::Toasts::Current())
                if (toasts.empty() || toasts.back() != toast->text) toasts.push_back(toast->text);
        }
    }
    bool AdsRunning() { return Ads::Instance()->GetState() == Ads::State::Initialized; }

    TempDataDir dir;
    engine::LogCapture quiet;
    sdk::RecordingAdMediation* ads = nullptr;
    std::unique_ptr<Game> game;
    LevelReward* reward = nullptr;
    std::vector<std::string> toasts;
};

TEST_F(CoinRewardTest, AWinPaysItsCoinsSavesThemAndCountsThemUp) {
    WinALevel();
    EXPECT_EQ(reward->LevelCoins(), 20);
    EXPECT_EQ(Profile::Instance()->CoinAmount(), 20);
    EXPECT_EQ(Profile::Instance()->Level(), 2);  // paid for level 1, then on to level 2
    EXPECT_LT(reward->Shown(), 20);              // counting up
    game->StepFrames(60);
    EXPECT_EQ(reward->Shown(), 20);
    EXPECT_EQ(reward->amountText->text, "+20");
    ASSERT_TRUE(Saved());
    EXPECT_EQ(Saved()->nCoins, 20);

    // The next level pays its own, on top.
    Tap(*game, *Gameplay::Instance()->nextButton);
    game->StepFrames(30);
    WinALevel();
    EXPECT_EQ(Profile::Instance()->CoinAmount(), 20 + 22);
    EXPECT_EQ(Saved()->nCoins, 42);
}

// Near the largest count a save holds, "+N" is what the profile took, not the level's coins.
TEST_F(CoinRewardTest, ShowsWhatWasAddedAtTheLargestCount) {
    Profile::Instance()->SetCoinAmount(std::numeric_limits<int32_t>::max() - 7);
    WinALevel();
    game->StepFrames(60);
    EXPECT_EQ(Profile::Instance()->CoinAmount(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(reward->Paid(), 7);
    EXPECT_EQ(reward->amountText->text, "+7");
}

TEST_F(CoinRewardTest, ALostLevelPaysNothingAndShowsNoReward) {
    ASSERT_TRUE(PlayIntoTheDuel(*game));
    Gameplay::Instance()->player->Dead();
    game->StepFrames(2);
    auto* r = Gameplay::Instance()->GetGameObject().GetComponentInChildren<LevelReward>(true);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->GetGameObject().ActiveInHierarchy());
    EXPECT_EQ(Profile::Instance()->CoinAmount(), 0);
}

struct VideoCase {
    const char* name;
    bool available;
    // How the SDK reports the video once shown; empty: it is never shown.
    std::vector<std::string> events;
    int coins;  // after the video
    std::vector<std::string> toasts;
};

class CoinRewardVideo : public CoinRewardTest, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(CoinRewardVideo, PaysOnceOnlyForAGrantedVideo) {
    const VideoCase& c = GetParam();
    ASSERT_TRUE(PlayIntoTheDuel(*game));
    ASSERT_TRUE(AdsRunning());
    ads->rewardedVideoAvailable = c.available;
    WinALevel();
    game->StepFrames(2);
    EXPECT_TRUE(Double().GetGameObject().ActiveInHierarchy());
    EXPECT_EQ(Double().TakesPresses(), c.available);  // dimmed while no video can be had

    Tap(*game, Double());
    Frames(1);
    if (!c.available) reward->OnClickDouble();  // a press that gets through all the same
    EXPECT_EQ(ads->Count("ShowRewardedVideo"), c.available ? 1 : 0);
    if (c.available) {
        EXPECT_FALSE(Double().TakesPresses());  // one video at a time
        Tap(*game, Double());
        EXPECT_EQ(ads->Count("ShowRewardedVideo"), 1);
    }
    auto& e = ads->events;
    for (const std::string& event : c.events) {
        if (event == "opened") e.rewardedVideoAdOpened.Invoke();
        if (event == "ended") e.rewardedVideoAdEnded.Invoke();
        if (event == "rewarded") e.rewardedVideoAdRewarded.Invoke({});
        if (event == "closed") e.rewardedVideoAdClosed.Invoke();
        if (event == "failed") e.rewardedVideoAdShowFailed.Invoke({520, "broke"});
        Frames(1);
    }
    Frames(240);  // the count-up runs on to the doubled amount, the messages come and go
    EXPECT_EQ(Profile::Instance()->CoinAmount(), c.coins);
    EXPECT_EQ(reward->Paid(), c.coins);
    EXPECT_EQ(reward->Shown(), c.coins);
    EXPECT_EQ(Saved()->nCoins, c.coins);
    EXPECT_EQ(toasts, c.toasts);
    // Granted: the button is gone; otherwise it stays for another try.
    EXPECT_EQ(Double().GetGameObject().ActiveInHierarchy(), c.coins == 20);

    // Whatever the SDK reports later pays nothing more.
    e.rewardedVideoAdRewarded.Invoke({});
    e.rewardedVideoAdClosed.Invoke();
    game->StepFrames(2);
    EXPECT_EQ(Profile::Instance()->CoinAmount(), c.coins);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, CoinRewardVideo,
    ::testing::Values(
        VideoCase{"Granted", true, {"opened", "ended", "rewarded", "closed"}, 40, {}},
        VideoCase{"ClosedEarly", true, {"opened", "closed"}, 20, {LevelReward::ClosedEarlyMessage}},
        VideoCase{"Failed", true, {"failed"}, 20, {Ads::NoVideoMessage, Ads::VideoFailedMessage}},
        VideoCase{"Unavailable", false, {}, 20, {Ads::NoVideoMessage}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Kelvarro::Testing
