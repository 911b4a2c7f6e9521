// Whole-level checks of the duel's moves, pauses, kicks, throws and the change to war.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/AnimationStateController.h"
#include "battle/CameraController.h"
#include "battle/ThrowObject.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/animation/Animator.h"
#include "engine/rig/VirtualCamera.h"
#include "engine/ui/Button.h"
#include "engine/ui/ClickEvent.h"
#include "engine/ui/Text.h"
#include "tests/battle/DuelFixture.h"

namespace Kelvarro::Testing {
namespace {

class ReviewDuel : public DuelFixture {
  protected:
    State Pose(Warrior& w) { return w.fighter->stateController->currentState; }
    float X(Warrior& w) { return w.GetTransform().Position().x; }
    engine::Vector3 Mid() { return Battle().midpoint->GetTransform().Position(); }
};

// A move names its destination at once (the midpoint), pauses the opponent for exactly the
// 0.6 s it lasts, and a positive step takes each warrior toward the other.
TEST_F(ReviewDuel, AMovePausesTheOpponentForItsSixTenthsAndSetsTheMidpoint) {
    CalmEnemy();
    OpenDuel();
    Frame(60);
    struct Case {
        bool player;
        float step;
    } cases[] = {{true, 1}, {false, 1}, {true, -0.5f}, {false, -0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.player ? "player " : "enemy ") << c.step);
        Warrior& mover = c.player ? static_cast<Warrior&>(Hero()) : Foe();
        Warrior& other = c.player ? static_cast<Warrior&>(Foe()) : Hero();
        PlaceAt(Hero(), -1.5f);
        PlaceAt(Foe(), 1.5f);
        other.ResumeCaculate();
        mover.ResumeCaculate();
        const float from = X(mover);
        const float to = from + (c.player ? c.step : -c.step);
        mover.ChangePosition(c.step);
        EXPECT_TRUE(other.PauseCaculate());
        EXPECT_FALSE(mover.PauseCaculate());
        EXPECT_NEAR(Mid().x, (to + X(other)) / 2, 1e-5f);
        EXPECT_NEAR(Mid().y,
                    (mover.GetTransform().Position().y + other.GetTransform().Position().y) / 2,
                    1e-5f);
        Frame(35);  // 0.583 s: still on its way
        EXPECT_TRUE(other.PauseCaculate());
        EXPECT_NE(X(mover), to);
        Frame(2);
        EXPECT_FALSE(other.PauseCaculate()) << "the completed move frees the opponent";
        EXPECT_NEAR(X(mover), to, 1e-5f);
        Frame(30);
    }
}

// A melee hit on the player pushes it one step back toward -x; the hit warrior pauses until
// its hit clip ends or the attacker's move completes, whichever comes first.
TEST_F(ReviewDuel, AHitPlayerIsPushedBackAndResumesAtTheEndOfItsHitClip) {
    CalmEnemy();
    OpenDuel();
    Frame(60);
    PlaceAt(Hero(), -1);
    PlaceAt(Foe(), 1);
    Frame();
    const float start = X(Hero());
    Hero().Hit(false);
    EXPECT_TRUE(Hero().PauseCaculate());
    EXPECT_TRUE(Foe().PauseCaculate()) << "the push-back is a move: it pauses the opponent";
    EXPECT_EQ(Pose(Hero()), State::Hit);
    int frames = 0;
    while (Hero().PauseCaculate() && frames < 60) {
        Frame();
        ++frames;
    }
    // The hit clip's end comes before the 0.6 s of the push-back.
    EXPECT_GE(frames, 24);
    EXPECT_LE(frames, 31);
    Frame(60);
    EXPECT_NEAR(X(Hero()), start - Hero().xForward, 1e-4f);
    EXPECT_FALSE(Foe().PauseCaculate());
}

// Every attack narrows the action camera by 5 degrees over 1.5 s; every throw widens it by 2.
TEST_F(ReviewDuel, AttacksAndThrowsKickTheActionCamera) {
    CalmEnemy();
    OpenDuel();
    engine::VirtualCamera& action = *Battle().GetCameraController()->actionCamera;
    Frame(120);
    action.fieldOfView = 60;
    Hero().fighter->DoAttack();
    Frame(45);
    EXPECT_LT(action.fieldOfView, 60);
    Frame(46);
    EXPECT_NEAR(action.fieldOfView, 55, 5.0f / 60 + 1e-3f);
    Frame(90);
    EXPECT_NEAR(action.fieldOfView, 60, 5.0f / 60 + 1e-3f);

    action.fieldOfView = 60;
    Hero().fighter->ThrowObject(Foe());
    Frame(92);
    EXPECT_NEAR(action.fieldOfView, 62, 1e-3f);
}

// The weapon leaves the hand at the throw clip's release, not at the press.
TEST_F(ReviewDuel, TheWeaponLeavesTheHandAtTheRelease) {
    CalmEnemy();
    OpenDuel();
    ThrowObject* held = Hero().fighter->InHand();
    Click(Battle().throwButton.Get());
    EXPECT_EQ(Pose(Hero()), State::Throw);
    EXPECT_EQ(Hero().fighter->InHand(), held);
    EXPECT_EQ(held->GetWarrior(), nullptr);
    ASSERT_TRUE(FrameUntil([&] { return held->GetWarrior() != nullptr; }, 60));
    EXPECT_EQ(held->GetWarrior(), &Foe());
    EXPECT_NE(Hero().fighter->InHand(), held);
}

// The change to war drops only the duel buttons' run-time handlers, keeps those the scene was
// authored with, and leaves one run-time handler per button however often it runs. While the
// duel is closed the buttons are switched off as the duel switches do it.
TEST_F(ReviewDuel, TheChangeToWarRewiresTheDuelButtonsAndSwitchesThemOff) {
    Gameplay& g = Battle();
    int authored = 0;
    g.attackButton->onClick.AddPersistentListener([&] { ++authored; });
    g.attackButton->onClick.AddListener([] {});
    g.throwButton->onClick.AddListener([] {});
    g.throwButton->onClick.AddListener([] {});
    Click(g.fightButton.Get());
    g.OnClickFight();  // a second press before the drawing area leaves
    ASSERT_TRUE(FrameUntil([&] { return !g.drawRegion->ActiveSelf(); }, 60));
    Frame(10);
    for (engine::Button* b : {g.attackButton.Get(), g.throwButton.Get()}) {
        SCOPED_TRACE(b->GetGameObject().Name());
        EXPECT_EQ(b->onClick.RuntimeListenerCount(), 1);
        EXPECT_FALSE(b->IsInteractable());
        EXPECT_FALSE(b->Enabled()) << "the same switch as IsActiveAttackButton/IsActiveThrowButton";
    }
    EXPECT_EQ(g.attackButton->onClick.PersistentListenerCount(), 1);

    ASSERT_TRUE(FrameUntil([&] { return g.IsStartWar(); }, 400));
    for (engine::Button* b : {g.attackButton.Get(), g.throwButton.Get()}) {
        EXPECT_TRUE(b->IsInteractable());
        EXPECT_TRUE(b->Enabled());
    }
    CalmEnemy();
    Click(g.attackButton.Get());
    EXPECT_EQ(authored, 1) << "the authored listener still runs";
    EXPECT_EQ(Pose(Hero()), State::Attack) << "and so does the run-time one";
}

}  // namespace
}  // namespace Kelvarro::Testing

namespace Kelvarro::Testing {
namespace {

// A player who never presses a button is beaten by the enemy's timer alone: its lunges and
// throws push the player back until a dead region takes it.
TEST_F(ReviewDuel, AnIdlePlayerLosesToTheEnemysTimer) {
    OpenDuel();
    int actions = 0;
    float last = Foe().Time();
    ASSERT_TRUE(FrameUntil(
        [&] {
            if (Foe().Time() < last) ++actions;
            last = Foe().Time();
            return !Battle().m_Played;
        },
        60 * 120));
    EXPECT_TRUE(Hero().IsDead());
    EXPECT_FALSE(Foe().IsDead());
    EXPECT_EQ(Battle().resultText->text, "Level Failed!");
    EXPECT_TRUE(Battle().replayButton->GetGameObject().ActiveSelf());
    EXPECT_GE(actions, 3) << "pushed back a step at a time from x = -1.5 to the region at -6";
    EXPECT_LT(X(Hero()), -5);
}

// A battle authored without one of its references names the missing field in an error and
// ends that step there, rather than going on without it.
TEST_F(ReviewDuel, AMissingAuthoredReferenceEndsTheStepWithAnError) {
    Gameplay& g = Battle();
    engine::LogCapture log;
    g.cameraController = nullptr;
    Click(g.fightButton.Get());
    ASSERT_TRUE(FrameUntil([&] { return !g.drawRegion->ActiveSelf(); }, 60));
    Frame(200);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "'cameraController' is not set"), 1);
    EXPECT_TRUE(g.warRegion->ActiveSelf()) << "the steps before it ran";
    EXPECT_FALSE(g.attackButton->IsInteractable());
    EXPECT_FALSE(g.IsStartWar()) << "the steps after it did not";

    g.resultText = nullptr;
    g.Win();
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "'resultText' is not set"), 1);
    EXPECT_TRUE(g.nextButton->GetGameObject().ActiveSelf());
    EXPECT_FALSE(g.m_Played);
}

}  // namespace
}  // namespace Kelvarro::Testing
