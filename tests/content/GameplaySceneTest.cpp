// The battle scene's screen as authored: the level it shows, the hint kept off the sheet
// whatever takes the screen's edges, and the cooldown sweeps that follow the weapon.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/Game.h"
#include "battle/Fighter.h"
#include "battle/Gameplay.h"
#include "battle/Player.h"
#include "battle/Weapon.h"
#include "content/GameplaySceneHud.h"
#include "data/Profile.h"
#include "engine/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/GameInput.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

struct GameplaySceneTest : ::testing::Test {
    TempDataDir dir;
    std::unique_ptr<Game> game = std::make_unique<Game>();

    engine::World& World() { return game->World(); }
    // Runs until a battle other than `previous` has begun its drawing phase.
    Gameplay* NextLevel(const Gameplay* previous = nullptr) {
        for (int i = 0; i < 120; ++i) {
            Gameplay* g = Gameplay::Instance();
            if (g && g != previous && g->HasStarted()) return g;
            game->Step();
        }
        return nullptr;
    }
    static std::string LevelText(Gameplay& g) {
        auto* label = g.GetGameObject().GetComponentInChildren<Content::LevelLabel>();
        return label && label->label ? label->label->text : "no label";
    }
};

TEST_F(GameplaySceneTest, TheDrawingPhaseShowsTheProfilesLevelAsTheLevelOpens) {
    Profile::Instance()->SetLevel(7);
    Gameplay* level = NextLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(LevelText(*level), "Level 7");
    Profile::Instance()->SetLevel(8);
    game->StepFrames(10);
    EXPECT_EQ(LevelText(*level), "Level 7") << "read when the level opens";
    level->Restart();
    Gameplay* next = NextLevel(level);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(LevelText(*next), "Level 8");
}

TEST_F(GameplaySceneTest, TheHintStaysAboveTheSheetWhateverTakesTheScreensEdges) {
    Gameplay* level = NextLevel();
    ASSERT_NE(level, nullptr);
    struct Case {
        const char* what;
        engine::ScreenInsets system, banner;
    };
    const Case cases[] = {{"nothing", {}, {}},
                          {"a banner", {}, {0, 67, 0, 0}},
                          {"a notch and a banner", {0, 40, 0, 100}, {0, 67, 0, 0}}};
    engine::UiSystem& ui = engine::UiSystem::Of(World());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.SetInsets(engine::InsetSource::System, c.system);
        ui.SetInsets(engine::InsetSource::Banner, c.banner);
        game->StepFrames(2);
        engine::UiRect hint = ui.ScreenRect(World(), level->hintImage->GetGameObject());
        // Strokes grow only on the sheet, |x| <= 2 and |y| <= 3.
        float sheetTop = level->m_Camera->WorldToScreenPoint({0, Gameplay::DrawHalfHeight, 0}).y;
        EXPECT_GT(hint.yMin, sheetTop + 4) << "the hint covers the sheet";
        EXPECT_LE(hint.yMax, ui.SafeArea(World()).yMax);
    }
}

TEST_F(GameplaySceneTest, TheCooldownSweepFollowsTheWeaponsCooldown) {
    ASSERT_TRUE(PlayIntoTheDuel(*game));
    Gameplay& level = *Gameplay::Instance();
    game->StepFrames(10);
    engine::Button& attack = *level.attackButton;
    auto* sweep = attack.GetGameObject().GetComponentInChildren<Content::CooldownSweep>();
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(attack.TakesPresses());
    EXPECT_FALSE(sweep->sweep->Enabled()) << "nothing over a ready button";

    const Player& hero = *level.player;
    const float cooldown = hero.fighter->CurrentWeapon()->timePerAttack;
    attack.Click();
    game->Step();
    EXPECT_NEAR(sweep->Remaining(), 1, 0.05f);
    EXPECT_TRUE(sweep->sweep->Enabled());
    // It shows what is left of the cooldown by the player's own timer (which stands still
    // while the player is hit), and it runs out as the button comes back.
    float last = sweep->Remaining();
    int frames = 0;
    for (; frames < 600 && !attack.TakesPresses(); ++frames) {
        EXPECT_NEAR(sweep->Remaining(), std::max(0.0f, 1 - hero.TimeAttack() / cooldown), 1e-4f);
        EXPECT_NEAR(sweep->sweep->fillAmount, sweep->Remaining(), 0.05f);
        EXPECT_LE(sweep->Remaining(), last);
        last = sweep->Remaining();
        game->Step();
    }
    EXPECT_GE(frames, static_cast<int>(cooldown * 60) - 1) << "the button came back early";
    EXPECT_TRUE(attack.TakesPresses());
    game->Step();
    EXPECT_FALSE(sweep->sweep->Enabled());
}

}  // namespace
}  // namespace Kelvarro::Testing
