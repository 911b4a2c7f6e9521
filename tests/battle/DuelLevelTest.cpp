// Whole levels on the authored battle scene: the change to war, the duel's timers, moves, hits
// and camera kicks, the thrown weapons, the result and the restart, and a scene authored
// without one of its references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "battle/AnimationAttackEvent.h"
#include "battle/AnimationStateController.h"
#include "battle/CameraController.h"
#include "battle/ThrowObject.h"
#include "battle/Weapon.h"
#include "content/Clips.h"
#include "engine/GameObject.h"
#include "engine/Gizmos.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/animation/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/rig/VirtualCamera.h"
#include "engine/ui/Button.h"
#include "engine/ui/ClickEvent.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "tests/battle/DuelFixture.h"

namespace Kelvarro::Testing {
namespace {

// The most a wait may overrun: it ends on the first frame at or past its time, up to 1/60 s late,
// and the extra millisecond absorbs float rounding.
constexpr float OneFrame = 1.0f / 60.0f + 1e-3f;

// The animator the warrior's states play on. Its controller tells which animation set is in use,
// and its triggers can be read before a frame consumes them.
engine::Animator& Body(Warrior& w) {
    return *w.fighter->stateController->animator;
}
int Priority(engine::Ref<engine::VirtualCamera>& camera) {
    return camera->Priority();
}

class DuelLevel : public DuelFixture {
  protected:
    engine::Vector3 Mid() { return Battle().midpoint->GetTransform().Position(); }
};

// ---- the change to war ------------------------------------------------------------------

class ChangeToWar : public DuelLevel, public ::testing::WithParamInterface<float> {};

// Follows one change to war through its three waits. The capture and the zoom run on scaled time,
// the overview on real time, so at scale 1 the whole takes 0.1 + 2 + 1 = 3.1 s and at scale 0.5 it
// takes 0.2 + 2 + 2 = 4.2 s. Running both scales shows which clock each wait follows.
TEST_P(ChangeToWar, CaptureOverviewFlightAndDuelFollowTheirClocks) {
    const float scale = GetParam();
    engine::Time::SetTimeScale(scale);
    Gameplay& g = Battle();
    CameraController& cams = *g.GetCameraController();
    EXPECT_FALSE(g.shapeCamera->GetGameObject().ActiveSelf());

    Click(g.fightButton.Get());
    // Read after Click returns. The click lands in the release frame, the last one Click runs, so
    // this is the moment the capture's wait began.
    const float pressed = RealTime();
    EXPECT_TRUE(g.shapeCamera->GetGameObject().ActiveSelf()) << "the capture starts with the press";
    EXPECT_TRUE(g.drawRegion->ActiveSelf());

    ASSERT_TRUE(FrameUntil([&] { return !g.drawRegion->ActiveSelf(); }, 200));
    const float swapped = RealTime();
    // A lower and an upper bound pin the wait to a single frame: not before its time, and not more
    // than one frame after it.
    EXPECT_GE(swapped - pressed, 0.1f / scale - 1e-4f);
    EXPECT_LE(swapped - pressed, 0.1f / scale + OneFrame);
    EXPECT_TRUE(g.warRegion->ActiveSelf());
    for (engine::Button* b : {g.attackButton.Get(), g.throwButton.Get()}) {
        EXPECT_EQ(b->onClick.RuntimeListenerCount(), 1);
        EXPECT_FALSE(b->IsInteractable());
    }
    // The cameras are told apart by priority: the one whose turn it is stands at 10, and the zoom
    // camera waits at 9 until the overview is over.
    EXPECT_EQ(Priority(cams.overviewCamera), 10);
    EXPECT_EQ(Priority(cams.zoomCamera), 9);

    // Presses during the overview do nothing, and neither warrior's timers run.
    Click(g.attackButton.Get());
    EXPECT_NE(Pose(Hero()), State::Attack);
    EXPECT_EQ(Foe().Time(), 0);

    ASSERT_TRUE(FrameUntil([&] { return Priority(cams.zoomCamera) == 10; }, 400));
    const float zoomed = RealTime();
    EXPECT_GE(zoomed - swapped, 2.0f - 1e-4f) << "the overview lasts 2 s of real time";
    EXPECT_LE(zoomed - swapped, 2.0f + OneFrame);
    EXPECT_EQ(Pose(Hero()), State::Show);
    EXPECT_TRUE(Hero().quad->ActiveSelf());
    EXPECT_FALSE(g.IsStartWar());

    ASSERT_TRUE(FrameUntil([&] { return g.IsStartWar(); }, 400));
    const float opened = RealTime();
    EXPECT_GE(opened - zoomed, 1.0f / scale - 1e-4f);
    EXPECT_LE(opened - zoomed, 1.0f / scale + OneFrame);
    // Three waits in a row can each overrun by up to a frame, hence three frames of slack on the
    // sum.
    EXPECT_NEAR(opened - pressed, 0.1f / scale + 2 + 1.0f / scale, 3 * OneFrame);
    EXPECT_EQ(Priority(cams.actionCamera), 10);
    EXPECT_FALSE(Hero().quad->ActiveSelf());
    EXPECT_GT(Hero().appearFx->PlayCount(), 0);
    EXPECT_EQ(Hero().fighter->CurrentWeaponId(), g.weaponIndex);
    // The id and the record must agree: the weapon in use is the very entry of the list that
    // weaponIndex picks, not merely an equal one.
    EXPECT_EQ(Hero().fighter->CurrentWeapon(), Hero().fighter->weapons[g.weaponIndex].get());
    EXPECT_TRUE(g.attackButton->IsInteractable());
    EXPECT_TRUE(g.throwButton->IsInteractable());
    EXPECT_TRUE(g.IsReadyForWar());
}

INSTANTIATE_TEST_SUITE_P(TimeScales, ChangeToWar, ::testing::Values(1.0f, 0.5f),
                         [](const auto& info) {
                             // "x0_5" for half speed: a name holds letters, digits and _.
                             std::string name = "x" + std::to_string(info.param);
                             // For 1.0 the text "x1.000000" loses its zeros and becomes "x1.",
                             // then the bare point goes too, leaving "x1".
                             name.erase(name.find_last_not_of('0') + 1);
                             if (name.back() == '.') name.pop_back();
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// The enemy takes up its weapon when it starts, which is when the arena first shows: the arena
// is hidden through the drawing phase.
TEST_F(DuelLevel, EnemyHoldsItsWeaponBeforeTheDuelOpens) {
    // The player's hand is empty both here and after the arena shows, which sets the enemy's early
    // pick-up apart from the player's later one.
    EXPECT_EQ(Hero().fighter->CurrentWeapon(), nullptr);
    Click(Battle().fightButton.Get());
    ASSERT_TRUE(FrameUntil([&] { return Battle().warRegion->ActiveSelf(); }, 60));
    Frame();
    EXPECT_FALSE(Battle().IsStartWar());
    EXPECT_EQ(Foe().fighter->CurrentWeaponId(), Foe().indexWeapon);
    ASSERT_NE(Foe().fighter->InHand(), nullptr);
    // Holding a weapon means more than naming it: its node must hang under the hand, so that it
    // moves with the hand.
    EXPECT_TRUE(Foe().fighter->InHand()->GetTransform().IsChildOf(
        Foe().fighter->handTransform->GetTransform()));
    EXPECT_EQ(Hero().fighter->CurrentWeapon(), nullptr)
        << "the player takes up a weapon with the duel";
}

// The change to war drops only the duel buttons' run-time handlers, keeps those the scene was
// authored with, and leaves one run-time handler per button however often it runs. While the
// duel is closed the buttons are switched off as the duel switches do it.
// Two quick presses of FIGHT!, both inside the 0.1 s before the drawing area leaves, start one
// change to war: one weapon in the player's hand, and the button takes no third press.
TEST_F(DuelLevel, TwoQuickPressesOfFightPutOneWeaponInTheHand) {
    Gameplay& g = Battle();
    engine::Button* fight = g.fightButton.Get();
    const engine::Vector2 at =
        engine::UiSystem::Of(World()).ScreenRect(World(), fight->GetGameObject()).Center();
    // Four frames of 0.02 s make 0.08 s. The first click lands at 0.04 s and the second at 0.08 s,
    // so the second comes only 0.04 s into the 0.1 s wait.
    for (int press = 0; press < 2; ++press) {
        World().GetInput().PushFinger(engine::FingerPhase::Down, at);
        Frame(1, 0.02);
        World().GetInput().PushFinger(engine::FingerPhase::Up, at);
        Frame(1, 0.02);
    }
    EXPECT_TRUE(g.drawRegion->ActiveSelf()) << "both presses came within the capture's wait";
    EXPECT_TRUE(g.FightPressed());
    EXPECT_FALSE(fight->IsInteractable()) << "it looks spent";
    ASSERT_TRUE(FrameUntil([&] { return g.IsStartWar(); }, 400));
    // A second change to war would run just 0.04 s behind the first, so these 2 s give it ample
    // time to add its weapon before the count.
    Frame(120);
    // Counts what actually hangs under the hand. InHand() names a single weapon and could not
    // reveal a second one beside it.
    const auto inHand = Hero().fighter->handTransform->GetComponentsInChildren<ThrowObject>();
    EXPECT_EQ(inHand.size(), 1u);
    EXPECT_EQ(Hero().fighter->InHand(), inHand.empty() ? nullptr : inHand.front());
}

TEST_F(DuelLevel, TheChangeToWarRewiresTheDuelButtonsAndSwitchesThemOff) {
    Gameplay& g = Battle();
    int authored = 0;
    // The persistent listener stands for one set in the scene and must survive. The empty run-time
    // ones added after it are there to be dropped, and would push the count past 1 if they stayed.
    g.attackButton->onClick.AddPersistentListener([&] { ++authored; });
    g.attackButton->onClick.AddListener([] {});
    g.throwButton->onClick.AddListener([] {});
    g.throwButton->onClick.AddListener([] {});
    Click(g.fightButton.Get());
    // Called directly, past the button, so it is the method itself that has to ignore the repeat,
    // not the button's switched-off state.
    g.OnClickFight();  // a second press before the drawing area leaves: nothing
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
    // Exactly one call: the change to war neither lost the authored listener nor left it
    // registered twice.
    EXPECT_EQ(authored, 1) << "the authored listener still runs";
    EXPECT_EQ(Pose(Hero()), State::Attack) << "and so does the run-time one";
}

// ---- the player's cooldowns and combo --------------------------------------------------

TEST_F(DuelLevel, AttackButtonComesBackAfterMoreThanTheCooldown) {
    // The enemy is calmed first, because a move of its own would pause the player and stop the
    // very timer measured here.
    CalmEnemy();
    OpenDuel();
    engine::Button& attack = *Battle().attackButton;
    const Weapon& weapon = *Hero().fighter->CurrentWeapon();
    Click(&attack);
    EXPECT_EQ(Pose(Hero()), State::Attack);
    EXPECT_FALSE(attack.IsInteractable());
    ASSERT_TRUE(FrameUntil([&] { return attack.IsInteractable(); }, 300));
    EXPECT_GT(Hero().TimeAttack(), weapon.timePerAttack);
    // OneFrame is slightly longer than a frame, so the difference lies just below the timer's
    // previous value. That value must not yet have passed the cooldown, or the button came back
    // late.
    EXPECT_LE(Hero().TimeAttack() - OneFrame, weapon.timePerAttack)
        << "it comes back in the first such frame";
}

// Compares two clocks over one throw: TimeThrow stands still while the player is paused, real time
// does not. The gap between them is the pause caused by the enemy's push-back.
TEST_F(DuelLevel, BeingPausedLengthensTheThrowCooldown) {
    CalmEnemy();
    OpenDuel();
    engine::Button& throwButton = *Battle().throwButton;
    const Weapon& weapon = *Hero().fighter->CurrentWeapon();
    Click(&throwButton);
    const float thrown = RealTime();
    EXPECT_FALSE(throwButton.IsInteractable());
    ASSERT_TRUE(FrameUntil([&] { return throwButton.IsInteractable(); }, 600));
    EXPECT_GT(Hero().TimeThrow(), weapon.timePerThrow);
    // The hit pushed the enemy back, and the player stood still while it moved.
    EXPECT_GT(RealTime() - thrown, weapon.timePerThrow + 0.5f);
}

// OverrideAnimIndex holds the place in the combo. At -1 no combo is running and the next attack
// takes set 0; from there each attack moves on one set and wraps after the third.
TEST_F(DuelLevel, AttacksCycleTheWeaponsSetsAndALongPauseRestartsTheCombo) {
    CalmEnemy();
    OpenDuel();
    Fighter& fighter = *Hero().fighter;
    const auto& sets = fighter.CurrentWeapon()->weaponOverrideAnims;
    ASSERT_EQ(sets.size(), 3u);
    engine::Button& attack = *Battle().attackButton;

    Click(&attack);
    EXPECT_EQ(Body(Hero()).Controller(), sets[0]);
    ASSERT_TRUE(FrameUntil([&] { return attack.IsInteractable(); }, 300));
    Click(&attack);
    EXPECT_EQ(Body(Hero()).Controller(), sets[1]) << "within the combo timeout the combo goes on";
    // The index falls back to -1 by itself once TimeResetCombo has passed the weapon's timeout,
    // with no further press needed.
    ASSERT_TRUE(FrameUntil([&] { return fighter.OverrideAnimIndex == -1; }, 600));
    EXPECT_GT(Hero().TimeResetCombo(), fighter.CurrentWeapon()->timeResetCombo);
    Click(&attack);
    EXPECT_EQ(Body(Hero()).Controller(), sets[0]) << "after the timeout it starts over";

    // Six attacks in a row take the sets in turn.
    fighter.OverrideAnimIndex = -1;
    // DoAttack is called without the button, so no cooldown applies, and no frame runs in between
    // that could time the combo out. The sets come as 0, 1, 2, 0, 1, 2.
    for (int i = 0; i < 6; ++i) {
        fighter.DoAttack();
        EXPECT_EQ(Body(Hero()).Controller(), sets[i % 3]) << "attack " << i;
    }
}

// ---- moves and push-backs ---------------------------------------------------------------

// A move names its destination at once (the midpoint), pauses the opponent for exactly the
// 0.6 s it lasts, and a positive step takes each warrior toward the other.
TEST_F(DuelLevel, AMovePausesTheOpponentForItsSixTenthsAndSetsTheMidpoint) {
    CalmEnemy();
    OpenDuel();
    Frame(60);
    struct Case {
        bool player;
        float step;
    } cases[] = {{true, 1}, {false, 1}, {true, -0.5f}, {false, -0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.player ? "player " : "enemy ") << c.step);
        // The cast gives both branches the common type Warrior; a Player and an Enemy have none
        // the conditional operator would find by itself.
        Warrior& mover = c.player ? static_cast<Warrior&>(Hero()) : Foe();
        Warrior& other = c.player ? static_cast<Warrior&>(Foe()) : Hero();
        PlaceAt(Hero(), -1.5f);
        PlaceAt(Foe(), 1.5f);
        // Clears both pauses, so that the flags read below come from this case's move and not from
        // an earlier one.
        other.ResumeCaculate();
        mover.ResumeCaculate();
        const float from = X(mover);
        // A step is relative to the opponent, not to the x axis: +1 takes the player from -1.5 to
        // -0.5 and the enemy from 1.5 to 0.5.
        const float to = from + (c.player ? c.step : -c.step);
        mover.ChangePosition(c.step);
        EXPECT_TRUE(other.PauseCaculate());
        EXPECT_FALSE(mover.PauseCaculate());
        // Checked before any frame has run, so it needs the destination and not the current place:
        // for the player's +1 it is (-0.5 + 1.5) / 2 = 0.5.
        EXPECT_NEAR(Mid().x, (to + X(other)) / 2, 1e-5f);
        EXPECT_NEAR(Mid().y,
                    (mover.GetTransform().Position().y + other.GetTransform().Position().y) / 2,
                    1e-5f);
        Frame(35);  // 0.583 s: still on its way
        EXPECT_TRUE(other.PauseCaculate());
        EXPECT_NE(X(mover), to);
        // In all 37 frames have passed, 0.617 s, so the 0.6 s move is complete and the pause must
        // be gone.
        Frame(2);
        EXPECT_FALSE(other.PauseCaculate()) << "the completed move frees the opponent";
        EXPECT_NEAR(X(mover), to, 1e-5f);
        Frame(30);
    }
}

// A melee hit on the player pushes it one step back toward -x; the hit warrior pauses until
// its hit clip ends or the attacker's move completes, whichever comes first.
TEST_F(DuelLevel, AHitPlayerIsPushedBackAndResumesAtTheEndOfItsHitClip) {
    CalmEnemy();
    PlainEnemy();
    OpenDuel();
    Frame(60);
    // A gap of 2 keeps the player within the enemy's reach; a blow from further off would miss and
    // pause nobody.
    PlaceAt(Hero(), -1);
    PlaceAt(Foe(), 1);
    Frame();
    const float start = X(Hero());
    Hero().Hit(false);
    EXPECT_TRUE(Hero().PauseCaculate());
    EXPECT_TRUE(Foe().PauseCaculate()) << "the push-back is a move: it pauses the opponent";
    EXPECT_EQ(Pose(Hero()), State::Hit);
    int frames = 0;
    // The cap of 60 frames turns a pause that never ends into a failed bound instead of an endless
    // loop.
    while (Hero().PauseCaculate() && frames < 60) {
        Frame();
        ++frames;
    }
    // The hit clip's end comes before the 0.6 s of the push-back.
    EXPECT_GE(frames, 24);
    // 24 to 31 frames are 0.4 to 0.52 s, clearly short of the 36 frames the push-back takes, so
    // the resume must come from the clip.
    EXPECT_LE(frames, 31);
    // The pause ended before the push-back did, so the move needs these frames to finish before
    // the final position is read.
    Frame(60);
    EXPECT_NEAR(X(Hero()), start - Hero().xForward, 1e-4f);
    EXPECT_FALSE(Foe().PauseCaculate());
}

// ---- the enemy's timer -------------------------------------------------------------------

TEST_F(DuelLevel, EnemyActsEveryDelayOfUnpausedDuelTime) {
    // Watches the enemy's timer frame by frame and tells an action from the timer dropping back to
    // 0. A frame that begins paused must leave the timer untouched, while an unpaused one either
    // adds to it or starts an action.
    Frame(120);
    EXPECT_EQ(Foe().Time(), 0) << "the drawing phase does not count";
    OpenDuel();
    EXPECT_LE(Foe().Time(), OneFrame) << "nor does the change to war";
    PlainEnemy();  // the player outlasts a few of the enemy's actions

    int actions = 0, pausedFrames = 0;
    float previous = Foe().Time();
    bool wasPaused = Foe().PauseCaculate();
    // Each wait is drawn from the level's range when the previous action starts.
    EXPECT_GE(Foe().timeDelayAttack, Foe().timeDelayMin);
    EXPECT_LE(Foe().timeDelayAttack, Foe().timeDelayMax);
    for (int i = 0; i < 60 * 30 && Battle().m_Played; ++i) {
        // Taken before the frame, because an action draws the next wait as it starts and would
        // overwrite the one that has just run out.
        const float delay = Foe().timeDelayAttack;
        Frame();
        float now = Foe().Time();
        if (wasPaused) {
            ++pausedFrames;
            EXPECT_EQ(now, previous) << "paused time does not count (frame " << i << ")";
        } else if (now < previous) {
            ++actions;
            EXPECT_EQ(now, 0);
            // Together these two place the action: the timer had not passed the delay a frame ago,
            // and one more frame carries it past.
            EXPECT_GT(previous + OneFrame, delay);
            EXPECT_LE(previous, delay) << "it acts in the first frame past the delay";
            State pose = Pose(Foe());
            EXPECT_TRUE(pose == State::Attack || pose == State::Throw);
        }
        previous = now;
        wasPaused = Foe().PauseCaculate();
    }
    // Guards against an empty run: were the level to end at once, the checks inside the loop would
    // pass without having seen an action.
    EXPECT_GE(actions, 3);
    EXPECT_GE(Foe().timeDelayAttack, Foe().timeDelayMin);
    EXPECT_LE(Foe().timeDelayAttack, Foe().timeDelayMax);
    EXPECT_GT(pausedFrames, 0) << "its hits paused it while the player was pushed back";
}

// The pause goes one way. An attack lunges through a move, which halts the opponent's timers but
// leaves the attacker's own running, so the enemy's next wait already counts during its lunge.
TEST_F(DuelLevel, EnemysOwnLungeDoesNotPauseIt) {
    OpenDuel();
    Foe().Attack();
    EXPECT_FALSE(Foe().PauseCaculate());
    EXPECT_TRUE(Hero().PauseCaculate()) << "a move pauses the opponent";
    float before = Foe().Time();
    Frame(5);
    EXPECT_GT(Foe().Time(), before);
}

// ---- melee reach -----------------------------------------------------------------------

TEST_F(DuelLevel, MeleeHitLandsAtTheAttackersReachAndMissesBeyondIt) {
    // Hit(false) compares the distance with the attacker's reach, and a gap equal to the reach
    // still counts. So the reach itself lands, and 0.01 more misses.
    CalmEnemy();
    OpenDuel();
    const float reach = Hero().RangeAttack();
    struct Case {
        float gap;
        bool lands;
    } cases[] = {{reach, true}, {reach + 0.01f, false}, {reach - 1, true}, {reach + 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("gap " + std::to_string(c.gap));
        // Placed evenly about x = 0, the two stand exactly the gap apart: for a gap of 3, at -1.5
        // and 1.5.
        PlaceAt(Hero(), -c.gap / 2);
        PlaceAt(Foe(), c.gap / 2);
        Frame(60);  // the previous case's moves and poses are over
        // The first two cases differ by 0.01 around the limit, so they mean something only if the
        // measured distance is the intended one.
        ASSERT_FLOAT_EQ(Battle().DistancePlayerToEnemy(), c.gap);
        ASSERT_FALSE(Body(Foe()).IsTriggerSet("Hit"));
        Foe().Hit(false);
        // Read straight after the hit, before a frame lets the animator consume the trigger. That
        // is also why it had to be clear beforehand.
        EXPECT_EQ(Body(Foe()).IsTriggerSet("Hit"), c.lands);
        EXPECT_EQ(Foe().PauseCaculate(), c.lands);
        Frame(60);
        // A hit that lands moves the enemy one step toward +x, away from the player; a miss leaves
        // it where it was placed.
        EXPECT_NEAR(Foe().GetTransform().Position().x, c.gap / 2 + (c.lands ? Foe().xForward : 0),
                    1e-4f);
        Foe().ResumeCaculate();
    }
}

TEST_F(DuelLevel, AnImpactOutOfReachOnlySoundsTheSwing) {
    CalmEnemy();
    OpenDuel();
    PlaceAt(Hero(), -3);
    PlaceAt(Foe(), 3);
    Frame();
    int sounds = SfxCount();
    // Raises the clip's impact moment by hand, without playing an attack. No lunge happens, so the
    // gap stays at the 6 units set above.
    Hero().fighter->GetComponent<AnimationAttackEvent>()->AttackEvent();
    // One new sound, and it is the swing: a hit would have added its own.
    EXPECT_EQ(SfxCount(), sounds + 1);
    EXPECT_EQ(LastSfx(), "slash01");
    EXPECT_FALSE(Foe().PauseCaculate());
    EXPECT_NE(Pose(Foe()), State::Hit);
}

// ---- thrown weapons ----------------------------------------------------------------------

TEST_F(DuelLevel, AThrownWeaponHitsItsTargetOnce) {
    // Follows a single weapon from hand to impact. The object that was held is the one that flies,
    // a fresh one takes its place in the hand, and the flying one is removed as it hits.
    CalmEnemy();
    OpenDuel();
    const float start = Foe().GetTransform().Position().x;
    ThrowObject* inHand = Hero().fighter->InHand();
    Click(Battle().throwButton.Get());
    ASSERT_TRUE(FrameUntil([&] { return Flying() != nullptr; }, 120));
    // A Ref reads as null once its object is destroyed, so the wait below can see the weapon go.
    // The plain pointer inHand is good only for comparing addresses.
    engine::Ref<ThrowObject> flying = Flying();
    EXPECT_EQ(flying.Get(), inHand);
    EXPECT_EQ(flying->GetWarrior(), &Foe());
    // In flight it hangs under the battle and no longer under the hand, so the thrower's motion
    // does not drag it along.
    EXPECT_EQ(flying->GetTransform().Parent(), &Battle().GetTransform());
    ASSERT_NE(Hero().fighter->InHand(), nullptr) << "a new one is in the hand at once";
    EXPECT_NE(Hero().fighter->InHand(), inHand);

    ASSERT_TRUE(FrameUntil([&] { return !flying; }, 120)) << "it never came down";
    // Read in the frame that finds the weapon gone, before a later sound can replace the last key.
    EXPECT_EQ(LastSfx(), "melee_hit3") << "it hit, rather than falling into a region";
    EXPECT_EQ(Pose(Foe()), State::Hit);
    EXPECT_NE(Pose(Hero()), State::Hit) << "leaving the thrower's hand is no hit";
    // Spent, it neither stays in the body nor flies on through it: the weapons left are the
    // two in the hands.
    EXPECT_EQ(World().FindObjectsOfType<ThrowObject>().size(), 2u);
    Frame(90);
    EXPECT_NEAR(Foe().GetTransform().Position().x,
                start + Hero().fighter->CurrentWeapon()->throwPush * Foe().xForward, 1e-4f)
        << "one hit, as far as the weapon's record says";
}

TEST_F(DuelLevel, AMissedThrowFallsIntoADeadRegionAndIsRemoved) {
    CalmEnemy();
    OpenDuel();
    Click(Battle().throwButton.Get());
    ASSERT_TRUE(FrameUntil([&] { return Flying() != nullptr; }, 120));
    engine::Ref<ThrowObject> flying = Flying();
    // The enemy steps off the line: the weapon flies on past it.
    engine::Vector3 p = Foe().GetTransform().LocalPosition();
    // Only z changes: the enemy keeps its x and height but stands 3 units beside the weapon's
    // path.
    Foe().GetTransform().SetLocalPosition({p.x, p.y, 3});
    float lastX = 0;
    ASSERT_TRUE(FrameUntil(
        [&] {
            // The position can't be read once the weapon is gone, so each check keeps the latest
            // one. The last value may therefore stop a little short of the region's edge at 5,
            // which is why 4.5 is enough.
            if (flying) lastX = flying->GetTransform().Position().x;
            return !flying;
        },
        300));
    EXPECT_GT(lastX, 4.5f) << "into the region, whose edge is at x = 5";
    EXPECT_NE(Pose(Foe()), State::Hit);
}

// The camera kick does not depend on the weapon leaving. Without a rigid body the throw still
// widens the view, but the weapon stays in the hand and is given no target.
TEST_F(DuelLevel, AThrowWithoutABodyOnlyKicksTheCamera) {
    CalmEnemy();
    OpenDuel();
    ThrowObject* inHand = Hero().fighter->InHand();
    engine::Destroy(inHand->GetComponent<engine::Rigidbody>());
    Frame();
    // A reference to the live value, so it follows the kick; before is a copy and keeps the old
    // value.
    auto& fov = Battle().GetCameraController()->actionCamera->fieldOfView;
    float before = fov;
    Hero().ThrowObject(Foe());
    Frame(30);
    EXPECT_GT(fov, before);
    EXPECT_EQ(Hero().fighter->InHand(), inHand);
    EXPECT_EQ(inHand->GetWarrior(), nullptr);
}

TEST_F(DuelLevel, AThrownWeaponWearsItsFlightLook) {
    CalmEnemy();
    OpenDuel();
    Fighter& fighter = *Hero().fighter;
    const int axe = 1;  // the record with a look of its own in flight
    ASSERT_TRUE(fighter.weapons[axe]->weaponPrefab->throwObject);
    fighter.LoadWeapon(axe);
    Frame();
    ThrowObject* held = fighter.InHand();
    engine::Transform& node = held->GetTransform();
    // Child 0 is the look in the hand and child 1 the look in flight. One of them is active at a
    // time, and the throw swaps them.
    ASSERT_EQ(node.ChildCount(), 2);
    EXPECT_TRUE(node.GetChild(0)->GetGameObject().ActiveSelf());
    EXPECT_FALSE(node.GetChild(1)->GetGameObject().ActiveSelf());
    EXPECT_EQ(held->throwObject.Get(), &node.GetChild(1)->GetGameObject())
        << "the copy points at its own child";

    // No frame runs after the throw, so the swap, the reload of the same weapon and the return to
    // its first animation set must all happen within the call.
    Hero().ThrowObject(Foe());
    EXPECT_FALSE(node.GetChild(0)->GetGameObject().ActiveSelf());
    EXPECT_TRUE(node.GetChild(1)->GetGameObject().ActiveSelf());
    EXPECT_EQ(fighter.CurrentWeaponId(), axe) << "the same weapon comes back into the hand";
    EXPECT_EQ(Body(Hero()).Controller(), fighter.CurrentWeapon()->weaponOverrideAnims[0]);
}

TEST_F(DuelLevel, AWeaponMadeToDisappearHidesItsLookWhenItStarts) {
    CalmEnemy();
    OpenDuel();
    Fighter& fighter = *Hero().fighter;
    // Set on the prefab before loading, so the copy put in the hand carries it. The frame after
    // the load lets that copy start, and starting is when it hides its children.
    fighter.weapons[2]->weaponPrefab->disableWhenAppear = true;
    fighter.LoadWeapon(2);
    Frame();
    engine::Transform& node = fighter.InHand()->GetTransform();
    for (int i = 0; i < node.ChildCount(); ++i)
        EXPECT_FALSE(node.GetChild(i)->GetGameObject().ActiveSelf());
}

TEST_F(DuelLevel, LoadingAWeaponOutsideTheListFailsAndKeepsTheHand) {
    CalmEnemy();
    OpenDuel();
    Fighter& fighter = *Hero().fighter;
    const Weapon* current = fighter.CurrentWeapon();
    ThrowObject* held = fighter.InHand();
    // WeaponCount() is one past the last valid index. The exception leaves the record and the held
    // weapon as they were and moves only the index, so after a failed load the id and
    // CurrentWeapon() no longer match.
    EXPECT_THROW(fighter.LoadWeapon(fighter.WeaponCount()), std::out_of_range);
    EXPECT_EQ(fighter.CurrentWeaponId(), fighter.WeaponCount())
        << "the index is taken before the check";
    EXPECT_EQ(fighter.CurrentWeapon(), current);
    EXPECT_EQ(fighter.InHand(), held);
}

TEST_F(DuelLevel, TheDebugViewShowsThePlayersReach) {
    // Taking the spheres empties the list, so the result is thrown away here to start from none.
    engine::Gizmos::TakeWireSpheres();
    Hero().DrawGizmos();
    EXPECT_TRUE(engine::Gizmos::TakeWireSpheres().empty()) << "no weapon, no sphere";
    CalmEnemy();
    OpenDuel();
    Hero().DrawGizmos();
    auto spheres = engine::Gizmos::TakeWireSpheres();
    ASSERT_EQ(spheres.size(), 1u);
    EXPECT_FLOAT_EQ(spheres[0].radius, Hero().fighter->CurrentWeapon()->attackRange);
    // The sphere's centre is local to its matrix; carried through it, it must fall on the player's
    // own world position.
    EXPECT_EQ(spheres[0].matrix.MultiplyPoint(spheres[0].center), Hero().GetTransform().Position());
}

// The weapon leaves the hand at the throw clip's release, not at the press.
TEST_F(DuelLevel, TheWeaponLeavesTheHandAtTheRelease) {
    CalmEnemy();
    OpenDuel();
    ThrowObject* held = Hero().fighter->InHand();
    Click(Battle().throwButton.Get());
    EXPECT_EQ(Pose(Hero()), State::Throw);
    EXPECT_EQ(Hero().fighter->InHand(), held);
    // No target yet means the weapon is still merely held. Being given a warrior is what marks it
    // as in flight, and Flying() looks for the same sign.
    EXPECT_EQ(held->GetWarrior(), nullptr);
    ASSERT_TRUE(FrameUntil([&] { return held->GetWarrior() != nullptr; }, 60));
    EXPECT_EQ(held->GetWarrior(), &Foe());
    EXPECT_NE(Hero().fighter->InHand(), held);
}

// Every attack narrows the action camera by 5 degrees over 1.5 s; every throw widens it by 2.
TEST_F(DuelLevel, AttacksAndThrowsKickTheActionCamera) {
    CalmEnemy();
    OpenDuel();
    engine::VirtualCamera& action = *Battle().GetCameraController()->actionCamera;
    // Lets the cameras settle after the opening, so that nothing else moves the field of view once
    // it is set to a known 60.
    Frame(120);
    action.fieldOfView = 60;
    Hero().fighter->DoAttack();
    Frame(45);
    EXPECT_LT(action.fieldOfView, 60);
    Frame(46);
    // After 45 + 46 = 91 frames, 1.517 s, the narrowing is over and the way back has just begun,
    // so the tolerance leaves room for that first bit of return.
    EXPECT_NEAR(action.fieldOfView, 55, 5.0f / 60 + 1e-3f);
    Frame(90);
    EXPECT_NEAR(action.fieldOfView, 60, 5.0f / 60 + 1e-3f);

    action.fieldOfView = 60;
    Hero().fighter->ThrowObject(Foe());
    Frame(92);
    // The tight tolerance shows that just past 1.5 s the widened view stands at 62, with no return
    // under way.
    EXPECT_NEAR(action.fieldOfView, 62, 1e-3f);
}

// ---- the result --------------------------------------------------------------------------

TEST_F(DuelLevel, TheEnemyPushedIntoADeadRegionWinsTheLevel) {
    // Reaching the region ends the level in one sweep: the fallen warrior's body is released to
    // physics, the other takes its victory pose, the duel buttons give way to the next button, and
    // the duel's timers stop.
    CalmEnemy();
    OpenDuel();
    Gameplay& g = Battle();
    Foe().ChangePosition(-5.5f);  // away from the player, past the floor's right end
    ASSERT_TRUE(FrameUntil([&] { return !g.m_Played; }, 120));
    EXPECT_TRUE(Foe().IsDead());
    EXPECT_EQ(LastSfx(), "dead02");
    EXPECT_EQ(Pose(Foe()), State::Dead);
    auto* body = Foe().fighter->GetComponent<engine::Rigidbody>();
    // While fighting, the body is moved by the game; in death it must be neither kinematic nor
    // constrained, or it could not topple.
    EXPECT_FALSE(body->IsKinematic());
    EXPECT_EQ(body->Constraints(), engine::ConstraintsNone);
    EXPECT_EQ(Pose(Hero()), State::Win);
    EXPECT_EQ(Body(Hero()).Controller(), Hero().fighter->BaseAnimator())
        << "victory on the base set";

    EXPECT_FALSE(g.attackButton->GetGameObject().ActiveSelf());
    EXPECT_FALSE(g.throwButton->GetGameObject().ActiveSelf());
    EXPECT_TRUE(g.nextButton->GetGameObject().ActiveSelf());
    EXPECT_FALSE(g.replayButton->GetGameObject().ActiveSelf());
    EXPECT_EQ(g.resultText->text, "Level Complete!");
    EXPECT_EQ(Priority(g.GetCameraController()->zoomCamera), 10);

    // The level stands still; the fallen body goes down.
    float enemyTime = Foe().Time(), attackTime = Hero().TimeAttack();
    Frame(90);
    EXPECT_EQ(Foe().Time(), enemyTime);
    EXPECT_EQ(Hero().TimeAttack(), attackTime);
    // 270 degrees about x is the same as -90, a quarter turn from upright.
    EXPECT_NEAR(Foe().fighter->GetTransform().LocalEulerAngles().x, 270, 1) << "lying on its back";
}

TEST_F(DuelLevel, ThePlayerPushedIntoADeadRegionLosesTheLevel) {
    CalmEnemy();
    OpenDuel();
    Gameplay& g = Battle();
    CameraController& cams = *g.GetCameraController();
    // Makes the check at the end meaningful: the camera must have had a target for losing it to
    // count.
    ASSERT_TRUE(cams.actionCamera->lookAt);
    // From x = -1.5 this leads to -6.5, well past the region's edge at -5.
    Hero().ChangePosition(-5);
    ASSERT_TRUE(FrameUntil([&] { return !g.m_Played; }, 120));
    EXPECT_TRUE(Hero().IsDead());
    EXPECT_EQ(Pose(Foe()), State::Win);
    // Whichever of the enemy and its body started first, the base set is the plain one.
    EXPECT_EQ(Foe().fighter->BaseAnimator(), Content::FighterController());
    EXPECT_EQ(Body(Foe()).Controller(), Content::FighterController());
    EXPECT_EQ(g.resultText->text, "Level Failed!");
    EXPECT_TRUE(g.replayButton->GetGameObject().ActiveSelf());
    EXPECT_FALSE(g.nextButton->GetGameObject().ActiveSelf());
    EXPECT_FALSE(g.attackButton->GetGameObject().ActiveSelf());
    EXPECT_EQ(Priority(cams.actionCamera), 10);
    EXPECT_FALSE(cams.actionCamera->lookAt) << "the camera stops following";
}

// A level ends once: the first death decides it, and neither a second death nor a second
// entry into a region changes the result.
TEST_F(DuelLevel, ALevelEndsOnceTheFirstDeathDecides) {
    CalmEnemy();
    OpenDuel();
    Gameplay& g = Battle();
    Foe().ChangePosition(-5);
    ASSERT_TRUE(FrameUntil([&] { return !g.m_Played; }, 120));
    int sounds = SfxCount();

    // Moves still work after the level has ended, so the second warrior can be sent into its
    // region too.
    Hero().ChangePosition(-5);
    ASSERT_TRUE(FrameUntil([&] { return Hero().IsDead(); }, 120));
    // One more sound, that of the fall. The result, the buttons and the camera below must stay as
    // the first death left them.
    EXPECT_EQ(SfxCount(), sounds + 1) << "the second warrior still falls";
    EXPECT_EQ(g.resultText->text, "Level Complete!");
    EXPECT_TRUE(g.nextButton->GetGameObject().ActiveSelf());
    EXPECT_FALSE(g.replayButton->GetGameObject().ActiveSelf());
    EXPECT_EQ(Priority(g.GetCameraController()->zoomCamera), 10);
    EXPECT_EQ(Pose(Foe()), State::Dead) << "the fallen do not cheer";

    // Out of the region and back in: still the one death.
    sounds = SfxCount();
    PlaceAt(Foe(), 0);
    // A few frames at each place let the physics notice the body leaving the region and then
    // entering it again.
    Frame(5);
    PlaceAt(Foe(), 7);
    Frame(5);
    EXPECT_EQ(SfxCount(), sounds);
}

// A player who never presses a button is beaten by the enemy's timer alone: its lunges and
// throws push the player back until a dead region takes it.
TEST_F(DuelLevel, AnIdlePlayerLosesToTheEnemysTimer) {
    OpenDuel();
    PlainEnemy();
    int actions = 0;
    float last = Foe().Time();
    ASSERT_TRUE(FrameUntil(
        [&] {
            // The condition doubles as the counter. It runs once a frame, and a timer lower than a
            // frame ago means that the enemy has acted and started over.
            if (Foe().Time() < last) ++actions;
            last = Foe().Time();
            return !Battle().m_Played;
        },
        60 * 120));
    EXPECT_TRUE(Hero().IsDead());
    EXPECT_FALSE(Foe().IsDead());
    EXPECT_EQ(Battle().resultText->text, "Level Failed!");
    EXPECT_TRUE(Battle().replayButton->GetGameObject().ActiveSelf());
    EXPECT_GE(actions, 2) << "pushed back a step at a time from x = -1.5 to the region at -5";
    EXPECT_LT(X(Hero()), -4.5f);
}

class RestartTest : public DuelLevel, public ::testing::WithParamInterface<bool> {};

// The parameter picks who falls: true sends the enemy into its region and presses next, false the
// player and presses replay. Either way a new battle must come up as if nothing had been drawn or
// fought.
TEST_P(RestartTest, NextAndReplayLoadAFreshBattleAtTheDrawingPhase) {
    const bool win = GetParam();
    // Spends some ink first; a full meter in the new battle then proves that it was reset and not
    // simply left unused.
    DrawStroke();
    ASSERT_LT(Battle().m_Ink, 1);
    CalmEnemy();
    OpenDuel();
    (win ? static_cast<Warrior&>(Foe()) : static_cast<Warrior&>(Hero())).ChangePosition(-5);
    ASSERT_TRUE(FrameUntil([&] { return !Battle().m_Played; }, 120));

    // Goes null when the old battle is destroyed, which is checked after the new one has started
    // and two more frames have run.
    engine::Ref<Gameplay> old = &Battle();
    Click(win ? Battle().nextButton.Get() : Battle().replayButton.Get());
    ASSERT_TRUE(FrameUntil(
        [&] {
            return Gameplay::Instance() && Gameplay::Instance() != old.Get() &&
                   Gameplay::Instance()->HasStarted();
        },
        300));
    Frame(2);
    EXPECT_FALSE(old) << "the old battle is gone";
    Gameplay& fresh = Battle();
    EXPECT_TRUE(fresh.m_Played);
    EXPECT_FALSE(fresh.IsStartWar());
    EXPECT_EQ(fresh.m_Ink, 1);
    EXPECT_EQ(fresh.inkFillImage->fillAmount, 1);
    EXPECT_TRUE(fresh.drawRegion->ActiveSelf());
    EXPECT_FALSE(fresh.warRegion->ActiveSelf());
    EXPECT_FALSE(fresh.nextButton->GetGameObject().ActiveSelf());
    EXPECT_FALSE(fresh.replayButton->GetGameObject().ActiveSelf());
    EXPECT_EQ(fresh.resultText->text, "");
    EXPECT_TRUE(fresh.drawRegion->GetComponentsInChildren<engine::LineRenderer>().empty())
        << "no strokes";
    EXPECT_FALSE(fresh.player->IsDead());
    EXPECT_FALSE(fresh.enemy->IsDead());
    // The new battle replaces the old one rather than running beside it.
    EXPECT_EQ(World().FindObjectsOfType<Gameplay>().size(), 1u);
}

// The names follow the parameter: "Next" for a won level, "Replay" for a lost one.
INSTANTIATE_TEST_SUITE_P(Results, RestartTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Next" : "Replay"; });

// ---- a scene authored without a reference -----------------------------------------------

// A battle authored without one of its references names the missing field in an error and
// ends that step there, rather than going on without it.
TEST_F(DuelLevel, AMissingAuthoredReferenceEndsTheStepWithAnError) {
    Gameplay& g = Battle();
    engine::LogCapture log;
    // Cleared before the press, so the change to war meets the gap on its way: after it has shown
    // the arena, before it can open the duel.
    g.cameraController = nullptr;
    Click(g.fightButton.Get());
    ASSERT_TRUE(FrameUntil([&] { return !g.drawRegion->ActiveSelf(); }, 60));
    // What is left of a complete change takes 2 + 1 = 3 s, or 180 frames. After 200 a closed duel
    // means that it stopped, not that it is still on its way.
    Frame(200);
    // Exactly one error: the step ends at the missing field and is not tried again frame after
    // frame.
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "'cameraController' is not set"), 1);
    EXPECT_TRUE(g.warRegion->ActiveSelf()) << "the steps before it ran";
    EXPECT_FALSE(g.attackButton->IsInteractable());
    EXPECT_FALSE(g.IsStartWar()) << "the steps after it did not";

    g.resultText = nullptr;
    // The missing text does not keep the level from ending: the next button shows and play stops
    // all the same.
    g.Win();
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "'resultText' is not set"), 1);
    EXPECT_TRUE(g.nextButton->GetGameObject().ActiveSelf());
    EXPECT_FALSE(g.m_Played);
}

}  // namespace
}  // namespace Kelvarro::Testing
