// The battle scene as authored: the level its screen shows, the hint kept off the sheet
// whatever takes the screen's edges, the cooldown sweeps that follow the weapon, the shop's
// presence and the result's card, and what the drawing phase and the cameras rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>

#include "app/Game.h"
#include "battle/CameraController.h"
#include "battle/Enemy.h"
#include "battle/Fighter.h"
#include "battle/Gameplay.h"
#include "battle/Layers.h"
#include "battle/Player.h"
#include "battle/Weapon.h"
#include "content/GameplaySceneHud.h"
#include "data/Profile.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/render/Camera.h"
#include "engine/rig/VirtualCamera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/BattleFixture.h"
#include "tests/support/GameInput.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

struct GameplaySceneTest : ::testing::Test {
    // Declared before the game, so it is there before the game is made and is destroyed only after
    // it.
    TempDataDir dir;
    std::unique_ptr<Game> game;

    void SetUp() override {
        engine::Random::InitState(7);  // the enemy's choices in the duel
        game = std::make_unique<Game>();
    }
    engine::World& World() { return game->World(); }
    // Runs until a battle other than `previous` has begun its drawing phase. Told apart by
    // identity, not address: a new battle may take the old one's memory.
    Gameplay* NextLevel(const Gameplay* previous = nullptr) {
        const uint64_t old = previous ? previous->InstanceId() : 0;
        for (int i = 0; i < 120; ++i) {
            Gameplay* g = Gameplay::Instance();
            if (g && g->InstanceId() != old && g->HasStarted()) return g;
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
    // Set before the first step, because the label takes its number only while the level opens.
    Profile::Instance()->SetLevel(7);
    Gameplay* level = NextLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(LevelText(*level), "Level 7");
    Profile::Instance()->SetLevel(8);
    // Ten frames give a label that kept following the profile time to show 8.
    game->StepFrames(10);
    EXPECT_EQ(LevelText(*level), "Level 7") << "read when the level opens";
    level->Restart();
    // The old level is passed in because it can still be the current instance just after Restart;
    // without it the loop could return the level that is on its way out.
    Gameplay* next = NextLevel(level);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(LevelText(*next), "Level 8");
}

// At every portrait shape and whatever takes the screen's edges, the whole sheet shows inside
// the safe area, at the width it has at 9:16 on a taller screen, and the hint sits just above
// it; a press on the sheet is converted to where the picture shows it.
TEST_F(GameplaySceneTest, TheSheetAndItsHintFitEveryShapeAndEveryEdge) {
    Gameplay* level = NextLevel();
    ASSERT_NE(level, nullptr);
    struct Case {
        const char* what;
        int width, height;
        engine::ScreenInsets system, banner;
    };
    const Case cases[] = {{"9:16", 540, 960, {}, {}},
                          {"a banner", 540, 960, {}, {0, 67, 0, 0}},
                          {"a notch and a banner", 540, 960, {0, 40, 0, 100}, {0, 67, 0, 0}},
                          {"9:19.5", 390, 844, {}, {}},
                          {"9:20 with a notch", 412, 915, {0, 34, 0, 47}, {}},
                          {"9:21 with a banner", 360, 840, {}, {0, 45, 0, 0}},
                          {"far taller than any phone", 200, 1000, {}, {}}};
    engine::UiSystem& ui = engine::UiSystem::Of(World());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World().SetScreenSize(c.width, c.height);
        ui.SetInsets(engine::InsetSource::System, c.system);
        ui.SetInsets(engine::InsetSource::Banner, c.banner);
        game->StepFrames(2);
        const engine::Camera& camera = *level->m_Camera;
        const engine::UiRect safe = ui.SafeArea(World());
        // Strokes grow only on the sheet, |x| <= 2 and |y| <= 3, and start within |y| <= 4.
        const engine::Vector3 low =
            camera.WorldToScreenPoint({-Gameplay::AreaHalfWidth, -Gameplay::PressHalfHeight, 0});
        const engine::Vector3 high =
            camera.WorldToScreenPoint({Gameplay::AreaHalfWidth, Gameplay::PressHalfHeight, 0});
        EXPECT_GE(low.x, safe.xMin);
        EXPECT_LE(high.x, safe.xMax);
        EXPECT_GE(low.y, safe.yMin);
        EXPECT_LE(high.y, safe.yMax);
        // A safe area as tall as 9:16 or taller: the sheet keeps its share of the width (a
        // shorter one shows the whole height, the sheet narrower).
        const float share = (high.x - low.x) / safe.Width(), shareAt916 = 4 / (10 * 9.0f / 16);
        if (safe.Width() / safe.Height() <= 9.0f / 16 + 1e-3f)
            EXPECT_NEAR(share, shareAt916, 0.01f) << "the sheet's share of the width";
        else
            EXPECT_LT(share, shareAt916);
        const engine::UiRect hint = ui.ScreenRect(World(), level->hintImage->GetGameObject());
        const float sheetTop = camera.WorldToScreenPoint({0, Gameplay::DrawHalfHeight, 0}).y;
        const float unit = engine::UiSystem::CanvasScale({540, 960}, c.width, c.height);
        EXPECT_GT(hint.yMin, sheetTop + 5 * unit) << "the hint covers the sheet";
        EXPECT_LT(hint.yMin, sheetTop + 20 * unit) << "the hint strays from the sheet";
        EXPECT_LE(hint.yMax, safe.yMax);
        // A press at a point of the sheet lands on that point.
        const engine::Vector3 at = camera.WorldToScreenPoint({1.5f, -2.5f, 0});
        const engine::Vector3 back = camera.ScreenToWorldPoint({at.x, at.y, 0});
        EXPECT_NEAR(back.x, 1.5f, 1e-3f);
        EXPECT_NEAR(back.y, -2.5f, 1e-3f);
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
    // Taken from the weapon in use, so the test holds whichever weapon the player starts with.
    const float cooldown = hero.fighter->CurrentWeapon()->timePerAttack;
    attack.Click();
    game->Step();
    // One step has already run, so a little of the cooldown is gone: at 60 steps a second and a
    // cooldown of 1 s, about 0.983 is left.
    EXPECT_NEAR(sweep->Remaining(), 1, 0.05f);
    EXPECT_TRUE(sweep->sweep->Enabled());
    // It shows what is left of the cooldown by the player's own timer (which stands still
    // while the player is hit), and it runs out as the button comes back.
    float last = sweep->Remaining();
    int frames = 0;
    for (; frames < 600 && !attack.TakesPresses(); ++frames) {
        // The share left is 1 minus the time passed over the cooldown: 0.6 s into 1.5 s leaves
        // 0.6. The lower limit of 0 covers a timer that has run past the cooldown.
        EXPECT_NEAR(sweep->Remaining(), std::max(0.0f, 1 - hero.TimeAttack() / cooldown), 1e-4f);
        EXPECT_NEAR(sweep->sweep->fillAmount, sweep->Remaining(), 0.05f);
        // Equal values are allowed because the timer may stand still, but the sweep must not grow
        // back.
        EXPECT_LE(sweep->Remaining(), last);
        last = sweep->Remaining();
        game->Step();
    }
    // One step ran before counting began, hence the -1: a cooldown of 1.5 s is 90 steps, of which
    // at least 89 must be counted here.
    EXPECT_GE(frames, static_cast<int>(cooldown * 60) - 1) << "the button came back early";
    EXPECT_TRUE(attack.TakesPresses());
    // The sweep gets one more step to switch itself off after the button is ready.
    game->Step();
    EXPECT_FALSE(sweep->sweep->Enabled());
}

// The shop is to be had while the player draws and once the result is up, never from the
// change to the duel on; the result's card shows with the result.
TEST_F(GameplaySceneTest, TheShopLeavesWithTheDrawingAndComesBackWithTheResult) {
    Gameplay* level = NextLevel();
    ASSERT_NE(level, nullptr);
    engine::GameObject* shop = nullptr;
    for (engine::Button* b : level->GetGameObject().GetComponentsInChildren<engine::Button>(true))
        if (b->GetGameObject().Name() == "shopButton") shop = &b->GetGameObject();
    ASSERT_NE(shop, nullptr);
    const engine::Image& card =
        *level->resultText->GetTransform().Parent()->GetGameObject().GetComponent<engine::Image>();
    EXPECT_TRUE(shop->ActiveSelf());
    EXPECT_FALSE(card.Enabled());

    level->OnClickFight();
    for (int i = 0; i < 60 && level->drawRegion->ActiveSelf(); ++i) {
        EXPECT_TRUE(shop->ActiveSelf());
        game->Step();
    }
    ASSERT_FALSE(level->drawRegion->ActiveSelf());
    EXPECT_FALSE(shop->ActiveSelf()) << "gone in the frame the drawing gives way";
    ASSERT_TRUE(PlayIntoTheDuel(*game));
    EXPECT_FALSE(shop->ActiveSelf());
    EXPECT_FALSE(card.Enabled());

    level->enemy->Dead();
    EXPECT_TRUE(shop->ActiveSelf()) << "back with the result";
    EXPECT_TRUE(card.Enabled());
    game->StepFrames(30);
    EXPECT_TRUE(shop->ActiveSelf());
}

// What the drawing phase and the cameras rely on.
class DrawSceneTest : public BattleFixture {};

bool Under(const engine::Component& c, const engine::GameObject& node) {
    return c.GetTransform().IsChildOf(node.GetTransform());
}

TEST_F(DrawSceneTest, TheDrawingCameraShowsTheWholeAreaAroundTheOrigin) {
    engine::Camera& camera = *gameplay->m_Camera;
    ASSERT_TRUE(camera.orthographic);
    engine::Vector3 lowLeft = camera.ViewportToWorldPoint({0, 0, 0});
    engine::Vector3 topRight = camera.ViewportToWorldPoint({1, 1, 0});
    EXPECT_LE(lowLeft.x, -Gameplay::AreaHalfWidth);
    EXPECT_LE(lowLeft.y, -Gameplay::PressHalfHeight);
    EXPECT_GE(topRight.x, Gameplay::AreaHalfWidth);
    EXPECT_GE(topRight.y, Gameplay::PressHalfHeight);
    // Showing enough is not the same as being centred: corners at -4 and 6 could pass the limits
    // above, but their sum of 2 fails here.
    EXPECT_NEAR(lowLeft.x + topRight.x, 0, 1e-4f);
    EXPECT_NEAR(lowLeft.y + topRight.y, 0, 1e-4f);
    EXPECT_TRUE(camera.SeesLayer(Layers::Shape)) << "it shows the strokes";
    EXPECT_EQ(gameplay->linePrefab->PositionCount(), 2);
}

TEST_F(DrawSceneTest, TheDrawingUiLeavesWithItsAreaAndTheDuelUiComesWithTheArena) {
    const engine::GameObject& draw = *gameplay->drawRegion;
    const engine::GameObject& war = *gameplay->warRegion;
    for (engine::Component* c : std::initializer_list<engine::Component*>{
             gameplay->refreshButton.Get(), gameplay->eraseButton.Get(),
             gameplay->fightButton.Get(), gameplay->inkFillImage.Get(), gameplay->hintImage.Get(),
             gameplay->m_Camera.Get()}) {
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(Under(*c, draw)) << c->GetGameObject().Name();
    }
    for (engine::Component* c : std::initializer_list<engine::Component*>{
             gameplay->attackButton.Get(), gameplay->throwButton.Get(), gameplay->resultText.Get(),
             gameplay->nextButton.Get(), gameplay->replayButton.Get(),
             gameplay->cameraController.Get()}) {
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(Under(*c, war)) << c->GetGameObject().Name();
    }
    // The settings button stays through the whole level.
    ASSERT_NE(gameplay->settingButton.Get(), nullptr);
    // Under either region the button would disappear when that region is inactive, so it must hang
    // from the level itself and from neither of them.
    EXPECT_FALSE(Under(*gameplay->settingButton, draw));
    EXPECT_FALSE(Under(*gameplay->settingButton, war));
    EXPECT_TRUE(Under(*gameplay->settingButton, gameplay->GetGameObject()));
    EXPECT_EQ(gameplay->inkFillImage->type, engine::Image::Type::Filled);
    // Buttons are named after their fields, so scripts can press them.
    EXPECT_EQ(gameplay->fightButton->GetGameObject().Name(), "fightButton");
    EXPECT_EQ(gameplay->attackButton->GetGameObject().Name(), "attackButton");
}

TEST_F(DrawSceneTest, TheDrawingButtonsLieOutsideThePressBound) {
    for (engine::Button* b : {gameplay->refreshButton.Get(), gameplay->eraseButton.Get(),
                              gameplay->settingButton.Get(), gameplay->fightButton.Get()}) {
        engine::UiRect r = engine::UiSystem::Of(World()).ScreenRect(World(), b->GetGameObject());
        for (engine::Vector2 corner :
             {engine::Vector2{r.xMin, r.yMin}, engine::Vector2{r.xMax, r.yMax}}) {
            engine::Vector3 w = gameplay->m_Camera->ScreenToWorldPoint({corner.x, corner.y, 0});
            // The absolute value lets a button lie above or below the bound; x plays no part.
            EXPECT_GT(std::fabs(w.y), Gameplay::PressHalfHeight) << b->GetGameObject().Name();
        }
    }
}

TEST_F(DrawSceneTest, TheShapeCameraPaintsTheShapeLayerIntoAPicture) {
    engine::Camera& shape = *gameplay->shapeCamera;
    // An exact match, so the picture takes in no other layer; the drawing camera is only asked
    // whether it sees this one.
    EXPECT_EQ(shape.cullingMask, Layers::ShapeMask);
    ASSERT_NE(shape.targetTexture, nullptr);
    EXPECT_EQ(shape.clearFlags, engine::CameraClearFlags::Nothing)
        << "the picture must keep the drawing once the strokes are hidden";
    EXPECT_FALSE(shape.GetTransform().IsChildOf(gameplay->drawRegion->GetTransform()));
    // Strokes made from the prefab start on its layer, and on another one the mask above would
    // leave them out of the picture.
    EXPECT_EQ(gameplay->linePrefab->GetGameObject().Layer(), Layers::Shape);
}

TEST_F(DrawSceneTest, TheArenaPutsTheWarriorsOnOneLineAndTheActionCameraInItsBand) {
    CameraController& cameras = *gameplay->cameraController;
    ASSERT_TRUE(cameras.overviewCamera && cameras.zoomCamera && cameras.actionCamera);
    EXPECT_GE(cameras.actionCamera->fieldOfView, CameraController::MinFov);
    EXPECT_LE(cameras.actionCamera->fieldOfView, CameraController::MaxFov);
    ASSERT_TRUE(gameplay->player && gameplay->enemy && gameplay->midpoint);
    engine::Vector3 p = gameplay->player->GetTransform().Position();
    engine::Vector3 e = gameplay->enemy->GetTransform().Position();
    EXPECT_LT(p.x, 0);
    EXPECT_GT(e.x, 0);
    EXPECT_FLOAT_EQ(p.y, e.y);
    EXPECT_FLOAT_EQ(p.z, e.z);
    // Relies on the two checks before it: only with equal y and z is the distance the plain
    // difference in x.
    EXPECT_NEAR(gameplay->DistancePlayerToEnemy(), e.x - p.x, 1e-5f);
    gameplay->CaculateMidpointPosition({-1, 0, 2}, {3, 4, 0});
    EXPECT_EQ(gameplay->midpoint->GetTransform().Position(), engine::Vector3(1, 2, 1));
}

}  // namespace
}  // namespace Kelvarro::Testing
