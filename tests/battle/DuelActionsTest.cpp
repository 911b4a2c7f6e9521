// The duel's actions as a player meets them: the opening blow lands, and an attack and a throw
// pressed close together do not cut each other short.
#include <gtest/gtest.h>

#include <string>

#include "battle/AnimationStateController.h"
#include "battle/ThrowObject.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/animation/Animator.h"
#include "engine/ui/Button.h"
#include "tests/battle/DuelFixture.h"

namespace Kelvarro::Testing {
namespace {

using DuelActions = DuelFixture;

// ---- the opening ------------------------------------------------------------------------

// Every weapon the player may be given lands its first blow from where the warriors start.
struct Armed {
    int index;
    const char* name;
};

class OpeningBlow : public DuelActions, public ::testing::WithParamInterface<Armed> {};

TEST_P(OpeningBlow, TheFirstAttackOfALevelPushesTheEnemyBack) {
    Battle().weaponIndex = GetParam().index;
    CalmEnemy();
    OpenDuel();
    ASSERT_EQ(Hero().fighter->CurrentWeapon()->name, GetParam().name);
    const float start = X(Foe());
    const float gap = Battle().DistancePlayerToEnemy();
    Click(Battle().attackButton.Get());
    ASSERT_TRUE(FrameUntil([&] { return Pose(Foe()) == State::Hit; }, 60)) << "the blow missed";
    Frame(60);
    EXPECT_NEAR(X(Foe()), start + Foe().xForward, 1e-4f) << "pushed back one step";
    EXPECT_NEAR(Battle().DistancePlayerToEnemy(), gap, 1e-4f)
        << "the lunge and the push-back keep the gap";
}

INSTANTIATE_TEST_SUITE_P(Weapons, OpeningBlow,
                         ::testing::Values(Armed{0, "Sword"}, Armed{1, "Axe"}, Armed{2, "Spear"},
                                           Armed{3, "Hammer"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DuelActions, TheEnemysFirstAttackPushesThePlayerBack) {
    CalmEnemy();
    PlainEnemy();
    OpenDuel();
    const float start = X(Hero());
    Foe().Attack();
    ASSERT_TRUE(FrameUntil([&] { return Pose(Hero()) == State::Hit; }, 60)) << "the blow missed";
    Frame(60);
    EXPECT_NEAR(X(Hero()), start - Hero().xForward, 1e-4f);
}

// ---- one action does not cut the other short ----------------------------------------------

struct Overlap {
    const char* name;
    bool attackFirst;
};

class PressedTogether : public DuelActions, public ::testing::WithParamInterface<Overlap> {
  protected:
    engine::Button& Button(bool attack) {
        return attack ? *Battle().attackButton : *Battle().throwButton;
    }
    float SecondTimer(bool attackFirst) {
        return attackFirst ? Hero().TimeThrow() : Hero().TimeAttack();
    }
};

// The second press comes 0.2 s after the first, before the blow (0.35 s) or the release
// (0.4 s). It finds its button held back, so it neither cuts the first action short nor
// spends its own cooldown; the button is back as soon as the first action's moment is over.
TEST_P(PressedTogether, TheSecondWaitsForTheFirstsMoment) {
    const bool attackFirst = GetParam().attackFirst;
    CalmEnemy();
    OpenDuel();
    ASSERT_TRUE(Button(true).IsInteractable());
    ASSERT_TRUE(Button(false).IsInteractable());
    const float enemyStart = X(Foe());
    engine::Ref<ThrowObject> held = Hero().fighter->InHand();

    Click(&Button(attackFirst));
    const float pressed = engine::Time::GetTime();
    ASSERT_TRUE(FrameUntil([&] { return engine::Time::GetTime() - pressed >= 0.2f - 1e-4f; }));
    EXPECT_FALSE(Button(!attackFirst).IsInteractable()) << "held back while the first is under way";
    const float timerBefore = SecondTimer(attackFirst);
    Click(&Button(!attackFirst));
    EXPECT_EQ(Pose(Hero()), attackFirst ? State::Attack : State::Throw) << "not cut short";
    EXPECT_GT(SecondTimer(attackFirst), timerBefore) << "its cooldown was not spent";

    // The first action's moment comes, then the held button is back.
    if (attackFirst) {
        ASSERT_TRUE(FrameUntil([&] { return Pose(Foe()) == State::Hit; }, 30)) << "no blow";
    } else {
        ASSERT_TRUE(FrameUntil([&] { return held && held->GetWarrior(); }, 30)) << "no release";
    }
    const float moment = engine::Time::GetTime() - pressed;
    ASSERT_TRUE(FrameUntil([&] { return Button(!attackFirst).IsInteractable(); }, 5));
    EXPECT_LT(engine::Time::GetTime() - pressed, moment + 0.05f);

    // And it works: the second action now runs to its own moment.
    Click(&Button(!attackFirst));
    EXPECT_EQ(Pose(Hero()), attackFirst ? State::Throw : State::Attack);
    if (attackFirst) {
        ASSERT_TRUE(FrameUntil([&] { return Flying() != nullptr; }, 60)) << "no release";
    } else {
        ASSERT_TRUE(FrameUntil([&] { return X(Foe()) > enemyStart + 0.5f + 0.5f; }, 120))
            << "the blow after the thrown hit never pushed the enemy";
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, PressedTogether,
                         ::testing::Values(Overlap{"ThrowDuringALunge", true},
                                           Overlap{"AttackDuringAThrow", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts the moments the enemy's clips reach: the blows and the releases.
class MomentCounter : public engine::Component, public engine::AnimationEventReceiver {
  public:
    int blows = 0, releases = 0;
    bool OnAnimationEvent(const std::string& function) override {
        if (function == "AttackEvent") ++blows;
        if (function == "Throw") ++releases;
        return false;  // the battle's own receiver answers
    }
};

// An enemy told to act all the time still lets each action reach its moment first.
TEST_F(DuelActions, TheEnemyNeverCutsItsOwnActionShort) {
    OpenDuel();
    Foe().timeDelayMax = 0;
    Foe().timeDelayAttack = 0.05f;
    PlainEnemy();  // so that the player lasts long enough for the enemy to act often
    engine::Animator& body = *Foe().fighter->stateController->animator;
    auto* moments = body.GetGameObject().AddComponent<MomentCounter>();
    int attacks = 0, throws = 0;
    int entered = body.StatesEntered();
    for (int i = 0; i < 60 * 20 && Battle().m_Played; ++i) {
        Frame();
        if (body.StatesEntered() == entered) continue;
        entered = body.StatesEntered();
        if (body.CurrentStateName() == "Attack") ++attacks;
        if (body.CurrentStateName() == "Throw") ++throws;
    }
    EXPECT_GE(attacks + throws, 4) << "it acted";
    // The last one may still be under way when the level ended.
    EXPECT_LE(attacks - moments->blows + throws - moments->releases, 1);
    EXPECT_GE(moments->blows, attacks - 1);
    EXPECT_GE(moments->releases, throws - 1);
}

}  // namespace
}  // namespace Kelvarro::Testing
