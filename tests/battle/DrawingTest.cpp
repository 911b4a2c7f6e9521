// The drawing phase of the authored battle scene, driven by pointer input.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiSystem.h"
#include "scenes/SceneManager.h"
#include "tests/support/BattleFixture.h"

namespace Kelvarro::Testing {
namespace {

using engine::Vector2;

class DrawTest : public BattleFixture {};

TEST_F(DrawTest, SceneStartsInTheDrawingPhase) {
    EXPECT_TRUE(gameplay->drawRegion->ActiveSelf());
    EXPECT_FALSE(gameplay->warRegion->ActiveSelf());
    EXPECT_FALSE(gameplay->shapeCamera->GetGameObject().ActiveSelf());
    EXPECT_FALSE(gameplay->nextButton->GetGameObject().ActiveSelf());
    EXPECT_FALSE(gameplay->replayButton->GetGameObject().ActiveSelf());
    EXPECT_FLOAT_EQ(gameplay->m_Ink, 1);
    EXPECT_FALSE(gameplay->IsStartWar());
    EXPECT_FALSE(gameplay->IsReadyForWar());
    EXPECT_EQ(StrokeCount(), 0);
    EXPECT_EQ(Gameplay::Instance(), gameplay);
}

TEST_F(DrawTest, TheSplashHasFadedOnceTheBattleRuns) {
    SceneManager* scenes = SceneManager::Instance();
    ASSERT_TRUE(scenes && scenes->loadingScreen);
    EXPECT_FALSE(scenes->loadingScreen->GetTransform().Parent()->GetGameObject().ActiveSelf());
    EXPECT_FLOAT_EQ(scenes->loadingScreen->Alpha(), 0);
}

TEST_F(DrawTest, ThePointerFollowsTheFingerInWorldUnits) {
    Down({1.25f, -2.5f});
    ASSERT_EQ(gameplay->points.size(), 2u);
    EXPECT_NEAR(gameplay->points[0].x, 1.25f, 1e-4f);
    EXPECT_NEAR(gameplay->points[0].y, -2.5f, 1e-4f);
}

// Where a press lands, and whether it starts a stroke that can grow.
struct PressCase {
    Vector2 at;
    bool creates;
    bool keepsDrawing;
};

TEST_F(DrawTest, PressBoundIsFourAndDrawingBoundIsThree) {
    const PressCase cases[] = {
        {{0, 0}, true, true},       {{2, 0}, true, true},      {{-2, 3}, true, true},
        {{0, 3.5f}, true, false},   {{0, -4}, true, false},    {{0, 4.05f}, false, false},
        {{2.05f, 0}, false, false}, {{2.5f, 0}, false, false}, {{0, -4.5f}, false, false},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "press at " << c.at.x << ", " << c.at.y);
        int before = StrokeCount();
        Down(c.at);
        EXPECT_EQ(StrokeCount(), before + (c.creates ? 1 : 0));
        EXPECT_EQ(gameplay->m_Touched, c.keepsDrawing);
        if (c.creates) {
            ASSERT_EQ(gameplay->points.size(), 2u);
            EXPECT_EQ(gameplay->points[0], gameplay->points[1]);
            EXPECT_EQ(gameplay->m_LineRenderer->PositionCount(), 2);
        }
        Up(c.at);
        EXPECT_FALSE(gameplay->m_Touched);
    }
}

TEST_F(DrawTest, PressOutsideTheCapStopsBeforeReleaseTest) {
    // A press far outside ends the step at once; a stroke drawn earlier is unaffected.
    Down({0, 0});
    Move({0.5f, 0});
    size_t points = gameplay->points.size();
    Down({3, 0});  // a second press outside (a touch screen can report it)
    EXPECT_EQ(gameplay->points.size(), points);
    EXPECT_EQ(StrokeCount(), 1);
}

TEST_F(DrawTest, PointsNeedMoreThanTheMinimumStep) {
    Down({0, 0});
    Move({0.09f, 0});  // too close to the last point
    EXPECT_EQ(gameplay->points.size(), 2u);
    EXPECT_FLOAT_EQ(gameplay->m_Ink, 1);
    Move({0.15f, 0});  // far enough from (0, 0)
    EXPECT_EQ(gameplay->points.size(), 3u);
    EXPECT_EQ(gameplay->m_LineRenderer->PositionCount(), 3);
    EXPECT_NEAR(gameplay->m_LineRenderer->GetPosition(2).x, 0.15f, 1e-4f);
    Move({0.2f, 0});  // 0.05 from the new last point
    EXPECT_EQ(gameplay->points.size(), 3u);
}

TEST_F(DrawTest, InkIsSpentByFrameTimeNotByLength) {
    Down({0, 0});
    float ink = gameplay->m_Ink;
    EXPECT_FLOAT_EQ(ink, 1);  // starting a stroke is free

    Move({0.2f, 0}, 1.0 / 60);  // short step, short frame
    EXPECT_NEAR(gameplay->m_Ink, ink - 0.5f / 60, 1e-5f);
    ink = gameplay->m_Ink;
    Move({1.8f, 0}, 1.0 / 60);  // long step, same frame time: same cost
    EXPECT_NEAR(gameplay->m_Ink, ink - 0.5f / 60, 1e-5f);
    ink = gameplay->m_Ink;
    Move({1.8f, 1.5f}, 1.0 / 30);  // a slower frame costs twice as much
    EXPECT_NEAR(gameplay->m_Ink, ink - 0.5f / 30, 1e-5f);
    ink = gameplay->m_Ink;

    for (int i = 0; i < 10; ++i) Step();  // a resting finger
    EXPECT_FLOAT_EQ(gameplay->m_Ink, ink);
    EXPECT_NEAR(gameplay->inkFillImage->fillAmount, ink, 1e-6f);
}

TEST_F(DrawTest, EmptyInkStopsGrowthButPressesStillStartStrokes) {
    Down({-2, -2});
    // 2 s of growing frames empty a full gauge; the last one may go just below zero.
    float x = -2;
    size_t grown = 0;
    for (int i = 0; i < 140; ++i) {
        x = x >= 1.8f ? -2 : x + 0.2f;
        bool inkLeft = gameplay->m_Ink > 0;
        Move({x, static_cast<float>(i % 2)});
        if (inkLeft) ++grown;
    }
    EXPECT_LE(gameplay->m_Ink, 0);
    EXPECT_GT(gameplay->m_Ink, -0.5f / 60 - 1e-5f);
    EXPECT_FLOAT_EQ(gameplay->inkFillImage->fillAmount, 0);
    size_t points = gameplay->points.size();
    EXPECT_EQ(points, 2u + grown);                    // one point per frame that had ink left
    EXPECT_NEAR(static_cast<double>(grown), 120, 1);  // 2 s of 1/60 s frames
    Move({0, 0});
    EXPECT_EQ(gameplay->points.size(), points);
    EXPECT_TRUE(gameplay->m_Touched);  // still drawing, just not growing
    Up({0, 0});

    float ink = gameplay->m_Ink;
    Down({1, 1});
    EXPECT_EQ(StrokeCount(), 2);
    EXPECT_EQ(gameplay->points.size(), 2u);
    EXPECT_FLOAT_EQ(gameplay->m_Ink, ink);
}

TEST_F(DrawTest, StrokeThatLeavesTheAreaDoesNotResume) {
    Down({0, 2});
    Move({0, 2.8f});
    size_t points = gameplay->points.size();
    Move({0, 3.2f});  // out of the drawing bound (still inside the press bound)
    EXPECT_FALSE(gameplay->m_Touched);
    EXPECT_EQ(gameplay->points.size(), points);
    Move({0, 2});
    Move({0.5f, 1});
    EXPECT_EQ(gameplay->points.size(), points);
    Up({0.5f, 1});
    Down({0.5f, 1});  // the next press starts a new stroke
    EXPECT_EQ(StrokeCount(), 2);
    Move({1, 1});
    EXPECT_EQ(gameplay->points.size(), 3u);
}

TEST_F(DrawTest, StrokesStaySeparateAndPointsDescribeTheNewest) {
    Down({-1, 0});
    Move({-1, 1});
    Move({-1, 2});
    Up({-1, 2});
    engine::Ref<engine::LineRenderer> first = gameplay->m_LineRenderer;
    Down({1, 0});
    Move({1.5f, 0});
    Up({1.5f, 0});
    ASSERT_EQ(StrokeCount(), 2);
    ASSERT_TRUE(first);
    EXPECT_NE(first.Get(), gameplay->m_LineRenderer.Get());
    EXPECT_EQ(first->PositionCount(), 4);
    EXPECT_NEAR(first->GetPosition(3).y, 2, 1e-4f);
    EXPECT_EQ(gameplay->points.size(), 3u);
    EXPECT_NEAR(gameplay->points.back().x, 1.5f, 1e-4f);
    // Every stroke hangs under the drawing area, on the layer the shape camera sees.
    EXPECT_EQ(first->GetTransform().Parent(), &gameplay->drawRegion->GetTransform());
    EXPECT_TRUE(gameplay->shapeCamera->SeesLayer(first->GetGameObject().Layer()));
}

TEST_F(DrawTest, RefreshAndEraseClearStrokesAndRefillTheInk) {
    struct Case {
        const char* name;
        bool hintAfter;
    };
    for (Case c : {Case{"refresh", true}, Case{"erase", false}}) {
        SCOPED_TRACE(c.name);
        Down({0, 0});
        for (int i = 1; i <= 130; ++i) Move({(i % 2) ? 1.f : -1.f, 0});  // runs the ink out
        Up({0, 0});
        Down({0.5f, 0.5f});
        Up({0.5f, 0.5f});
        ASSERT_LE(gameplay->m_Ink, 0);
        ASSERT_GE(StrokeCount(), 2);

        engine::Button* button = std::string(c.name) == "refresh" ? gameplay->refreshButton.Get()
                                                                  : gameplay->eraseButton.Get();
        // Through the finger, as a player presses it.
        engine::Vector2 at =
            engine::UiSystem::Of(World()).ScreenRect(World(), button->GetGameObject()).Center();
        World().GetInput().Push({engine::InputEvent::Kind::PointerDown, at});
        int strokes = StrokeCount();
        Step();
        EXPECT_EQ(StrokeCount(), strokes) << "a press on a button is outside the drawing area";
        World().GetInput().Push({engine::InputEvent::Kind::PointerUp, at});
        Step();
        Step();  // destruction is deferred to the end of the frame
        EXPECT_EQ(StrokeCount(), 0);
        EXPECT_FLOAT_EQ(gameplay->m_Ink, 1);
        EXPECT_FLOAT_EQ(gameplay->inkFillImage->fillAmount, 1);
        EXPECT_EQ(gameplay->hintImage->GetGameObject().ActiveSelf(), c.hintAfter);
        EXPECT_FALSE(gameplay->linePrefab->GetGameObject().ActiveSelf()) << "the template stays";

        Down({0, 0});  // drawing works again
        Move({0.5f, 0});
        EXPECT_EQ(StrokeCount(), 1);
        EXPECT_LT(gameplay->m_Ink, 1);
        Up({0.5f, 0});
        gameplay->OnClickErase();
        Step();
    }
}

TEST_F(DrawTest, NoDrawingOnceTheLevelIsOver) {
    gameplay->m_Played = false;
    Down({0, 0});
    EXPECT_EQ(StrokeCount(), 0);
    EXPECT_FALSE(gameplay->m_Touched);
}

}  // namespace
}  // namespace Kelvarro::Testing

namespace Kelvarro::Testing {
namespace {

TEST(GameplayRegistrationTest, TheFirstLiveRootStaysRegisteredUntilItIsGone) {
    TestWorld world;
    auto* first = engine::GameObject::Create("Gameplay")->AddComponent<Gameplay>();
    EXPECT_EQ(Gameplay::Instance(), first);
    auto* second = engine::GameObject::Create("Gameplay")->AddComponent<Gameplay>();
    EXPECT_EQ(Gameplay::Instance(), first);
    engine::Destroy(&first->GetGameObject());
    engine::Destroy(&second->GetGameObject());
    world.Frame();
    EXPECT_EQ(Gameplay::Instance(), nullptr);
    auto* third = engine::GameObject::Create("Gameplay")->AddComponent<Gameplay>();
    EXPECT_EQ(Gameplay::Instance(), third);
}

}  // namespace
}  // namespace Kelvarro::Testing
