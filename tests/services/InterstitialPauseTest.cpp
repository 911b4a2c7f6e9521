// The whole game headless, as the program runs it: the interstitial shown at the break between
// two levels pauses the game, which hears it once, stands still and takes no press, and
// resumes when the advertisement has been closed.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "app/Autoplay.h"
#include "app/Game.h"
#include "battle/Gameplay.h"
#include "engine/GameObject.h"
#include "engine/GamePause.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "sdk/Services.h"
#include "sdk/ads/AdSimulator.h"
#include "services/GameServices.h"
#include "services/ServicesTrace.h"
#include "tests/support/GameInput.h"
#include "tests/support/GameSteps.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

constexpr int TwoMinutes = 60 * 120;  // frames

struct PauseListener : engine::Component {
    std::vector<bool> heard;
    void OnApplicationPause(bool paused) override { heard.push_back(paused); }
};

struct InterstitialPause : ::testing::Test, GameSteps {
    TempDataDir dir;
    engine::LogCapture quiet;
    PauseListener* listener = nullptr;

    void SetUp() override {
        // No capping: the first break shows an interstitial.
        std::ofstream(dir.Path() / "remote_config.json")
            << R"({"first_interstitial_capping_time": 0, "interstitial_capping_time": 0,
                 "interstitial_reward_capping_time": 0})";
        sdk::Services::Clear();
        GameServices::InstallAdSimulator(1.0, 7);
        engine::Random::InitState(7);  // the first level's result, and with it next, depends on it
        game = std::make_unique<Game>();
        GameServices::Create();
        engine::GameObject* go = engine::GameObject::Create("PauseListener");
        engine::DontDestroyOnLoad(go);
        listener = go->AddComponent<PauseListener>();
    }
    void TearDown() override {
        game.reset();
        sdk::Services::Clear();
    }
    sdk::AdSimulator& Ads() {
        return *dynamic_cast<sdk::AdSimulator*>(sdk::Services::Get<sdk::AdMediation>());
    }
    void Tap(engine::Button& button) { Testing::Tap(*game, button); }
    static std::vector<std::string> TracedPause() {
        for (auto& [name, read] : ServicesTraceKeys())
            if (name == "paused") return read().get<std::vector<std::string>>();
        return {"no such key"};
    }
};

TEST_F(InterstitialPause, TheBreakBetweenLevelsPausesTheGameUntilTheAdCloses) {
    // The built-in player plays the first level to its result; the player presses next.
    autoplay = std::make_unique<Autoplay>(1, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return autoplay->Finished(); }, TwoMinutes));
    autoplay.reset();  // the presses from here on are the test's own
    Gameplay* first = Gameplay::Instance();
    const engine::Ref<Gameplay> firstLevel = first;
    Frames(5);
    Tap(*first->nextButton);
    ASSERT_TRUE(
        FramesUntil([&] { return Ads().Overlay().kind == sdk::AdKind::Interstitial; }, TwoMinutes))
        << "no interstitial at the break";
    Frames(2);
    engine::GamePause& pause = engine::GamePause::Of(World());
    ASSERT_TRUE(pause.ApplicationPaused());
    EXPECT_EQ(listener->heard, std::vector<bool>{true});
    EXPECT_EQ(TracedPause(), std::vector<std::string>{"advertisement"});

    // The next level is there under the advertisement, standing still and deaf to presses.
    // The first level is gone (its memory may well hold the new one: the addresses say nothing).
    Gameplay* level = Gameplay::Instance();
    ASSERT_TRUE(level);
    ASSERT_FALSE(firstLevel);
    const float gameTime = engine::Time::GetTime();
    const float realTime = engine::Time::RealtimeSinceStartup();
    engine::Camera& camera = *level->m_Camera;
    auto screen = [&](float x, float y) {
        return engine::Vector2(camera.WorldToScreenPoint({x, y, 0}));
    };
    Drag(*game, screen(-1, -1), screen(1, 1));
    Tap(*level->fightButton);
    Frames(30);
    EXPECT_EQ(engine::Time::GetTime(), gameTime) << "game time stood still";
    EXPECT_GT(engine::Time::RealtimeSinceStartup(), realTime + 0.5f) << "real time ran on";
    EXPECT_TRUE(level->points.empty()) << "the drag drew nothing";
    EXPECT_TRUE(level->drawRegion->ActiveSelf()) << "fight was not pressed";
    EXPECT_FALSE(level->warRegion->ActiveSelf());

    // The player closes it once the close control shows; the game resumes and plays again.
    ASSERT_TRUE(FramesUntil([&] { return Ads().Overlay().closeAvailable; }, TwoMinutes));
    EXPECT_TRUE(Ads().PressClose());
    Frames(2);
    EXPECT_FALSE(pause.ApplicationPaused());
    EXPECT_EQ(listener->heard, (std::vector<bool>{true, false}));
    EXPECT_TRUE(TracedPause().empty());
    Tap(*level->fightButton);
    Frames(10);
    EXPECT_GT(engine::Time::GetTime(), gameTime);
    EXPECT_TRUE(level->warRegion->ActiveSelf()) << "fight took the press";
}

}  // namespace
}  // namespace Kelvarro::Testing
