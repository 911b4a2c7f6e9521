// The settings popup in the running game: opened by the settings button through the popup
// queue, the game beneath it takes no presses, the duel stands still while it is open, and the
// close button gives the play back.
#include <gtest/gtest.h>

#include <memory>

#include "app/Game.h"
#include "battle/Gameplay.h"
#include "battle/Player.h"
#include "data/Preference.h"
#include "engine/GameObject.h"
#include "engine/GamePause.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiSystem.h"
#include "feedback/SoundManager.h"
#include "scenes/SceneManager.h"
#include "scenes/SettingsPopup.h"
#include "tests/support/GameInput.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

struct SettingsPopupTest : ::testing::Test {
    TempDataDir dir;
    std::unique_ptr<Game> game;

    void SetUp() override {
        engine::Random::InitState(7);  // the enemy's choices in the duel
        game = std::make_unique<Game>();
        for (int i = 0; i < 120 && !(Level() && Level()->HasStarted()); ++i) game->Step();
        ASSERT_NE(Level(), nullptr);
        game->StepFrames(20);  // the splash is gone
    }
    engine::World& World() { return game->World(); }
    static Gameplay* Level() { return Gameplay::Instance(); }
    static SceneManager& Scenes() { return *SceneManager::Instance(); }
    void Tap(const engine::Component& c) { Testing::Tap(*game, c); }
    int Strokes() {
        return static_cast<int>(
            Level()->GetGameObject().GetComponentsInChildren<engine::LineRenderer>().size());
    }
};

TEST_F(SettingsPopupTest, InTheDrawingPhaseThePopupTakesThePressesMeantForTheSheet) {
    SettingsPopup* popup = OpenSettings(*game);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Scenes().VisiblePopupNames(), std::vector<std::string>{"Settings"});
    engine::Camera& camera = *Level()->m_Camera;
    auto at = [&](float x, float y) { return engine::Vector2(camera.WorldToScreenPoint({x, y})); };
    Drag(*game, at(-1.8f, -2.8f), at(1.2f, -2.8f));
    EXPECT_EQ(Strokes(), 0) << "a drag on the sheet under the popup drew";
    EXPECT_EQ(Level()->m_Ink, 1.0f);

    Tap(*popup->closeButton);
    for (int i = 0; i < 120 && !Scenes().VisiblePopupNames().empty(); ++i) game->Step();
    EXPECT_TRUE(Scenes().VisiblePopupNames().empty());
    EXPECT_TRUE(engine::GamePause::Of(World()).Reasons().empty());
    World().GetInput().PushFinger(engine::FingerPhase::Down, at(-1, -1));
    game->Step();
    World().GetInput().PushFinger(engine::FingerPhase::Up, at(-1, -1));
    game->Step();
    EXPECT_EQ(Strokes(), 1) << "the sheet takes presses again";
}

TEST_F(SettingsPopupTest, TheDuelStandsStillWhileTheSettingsAreOpen) {
    ASSERT_TRUE(PlayIntoTheDuel(*game));
    ASSERT_TRUE(Level()->settingButton->GetGameObject().ActiveInHierarchy())
        << "the settings button stays for the duel";
    SettingsPopup* popup = OpenSettings(*game);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(engine::GamePause::Of(World()).ClockHeld());

    const float gameTime = engine::Time::GetTime();
    const float playerX = Level()->player->GetTransform().Position().x;
    const float sinceAttack = Level()->player->TimeAttack();
    Tap(*Level()->attackButton);  // under the popup's shield
    game->StepFrames(300);
    EXPECT_EQ(engine::Time::GetTime(), gameTime);
    EXPECT_EQ(Level()->player->TimeAttack(), sinceAttack) << "the player's timers stood still";
    EXPECT_EQ(Level()->player->GetTransform().Position().x, playerX) << "no attack, no push";
    EXPECT_TRUE(Level()->m_Played) << "nothing ended the level meanwhile";

    Tap(*popup->closeButton);
    game->StepFrames(30);
    EXPECT_GT(engine::Time::GetTime(), gameTime) << "the duel goes on";
    EXPECT_GT(Level()->player->TimeAttack(), sinceAttack);
}

// The game's music plays from the first drawing phase on; the settings' music switch stops it
// at once and starts it again, and an advertisement over the game holds it until its close.
TEST_F(SettingsPopupTest, TheMusicFollowsItsSwitchAndWaitsOutAnAdvertisement) {
    SoundManager& sound = *SoundManager::Instance();
    EXPECT_EQ(sound.CurrentMusicKey(), "music") << "from the first drawing phase on";
    ASSERT_TRUE(sound.MusicPlayer()->IsPlaying());
    SettingsPopup* popup = OpenSettings(*game);
    ASSERT_NE(popup, nullptr);
    game->StepFrames(30);  // the card has settled
    Tap(*popup->musicToggle);
    EXPECT_FALSE(Preference::Instance()->MusicOn());
    game->Step();  // the frame after the click's
    EXPECT_FALSE(sound.MusicPlayer()->IsPlaying()) << "off: the music stops at once";
    Tap(*popup->musicToggle);
    EXPECT_TRUE(Preference::Instance()->MusicOn());
    game->Step();
    EXPECT_TRUE(sound.MusicPlayer()->IsPlaying()) << "on: it plays again";
    Tap(*popup->closeButton);
    game->StepFrames(60);

    engine::GamePause::Of(World()).Set(engine::PauseReason::Advertisement, true);
    game->Step();
    EXPECT_FALSE(sound.MusicPlayer()->IsPlaying()) << "under the advertisement";
    engine::GamePause::Of(World()).Set(engine::PauseReason::Advertisement, false);
    game->Step();
    EXPECT_TRUE(sound.MusicPlayer()->IsPlaying()) << "its close resumes the music";
    EXPECT_EQ(sound.CurrentMusicKey(), "music");
}

}  // namespace
}  // namespace Kelvarro::Testing
