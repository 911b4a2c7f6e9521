// A fair duel: whatever the player presses and whenever, the two warriors keep their sides of
// the line. A lunge stops at contact, and a push moves the victim away from its attacker.
#include <string>

#include "engine/Random.h"
#include "engine/ui/Button.h"
#include "tests/battle/DuelFixture.h"

namespace Kelvarro::Testing {
namespace {

class DuelFairness : public DuelFixture {};

// The player presses attack (or throw) every `period` frames, whether or not the button takes
// the press then, against the level's enemy; the seeds vary the enemy's choices and waits. Every
// frame of every duel, the player stays on the smaller-x side, at least a contact's gap away.
TEST_F(DuelFairness, NeitherWarriorEverPassesTheOther) {
    const int periods[] = {1, 20, 45, 70, 95, 130, 200, 207, 213, 219, 225};
    int duels = 0, closest = 0;
    float smallestGap = 100;
    for (int throwEvery : {0, 3}) {
        for (int period : periods) {
            SCOPED_TRACE("attack every " + std::to_string(period) + " frames, throw every " +
                         std::to_string(throwEvery) + "th press");
            engine::Random::InitState(static_cast<uint64_t>(period * 7 + throwEvery));
            OpenDuel();
            PlainEnemy();  // the two come close more often when a hit pushes one step
            int presses = 0;
            for (int frame = 0; frame < 60 * 40 && Battle().m_Played; ++frame) {
                if (frame % period == 0) {
                    ++presses;
                    bool throwIt = throwEvery && presses % throwEvery == 0;
                    engine::Button* button =
                        (throwIt ? Battle().throwButton : Battle().attackButton).Get();
                    if (button->TakesPresses()) {
                        if (throwIt)
                            Battle().OnClickThrow();
                        else
                            Battle().OnClickAttack();
                    }
                }
                Frame();
                if (!Battle().m_Played) break;  // a death's fall may carry the body anywhere
                const float gap = X(Foe()) - X(Hero());
                if (gap < smallestGap) {
                    smallestGap = gap;
                    closest = period;
                }
                ASSERT_GE(gap, Hero().contactGap - 1e-3f) << "frame " << frame;
            }
            ++duels;
            RestartBattle();
        }
    }
    EXPECT_EQ(duels, 22);
    // The presses brought the two into contact at some point, so the bound was put to work.
    EXPECT_LT(smallestGap, Hero().contactGap + 0.05f) << "closest with period " << closest;
}

// A push moves the victim away from its attacker, by the position of each, and a lunge into an
// opponent who is already at contact goes no further.
TEST_F(DuelFairness, ALungeStopsAtContactAndAPushGoesAwayFromTheAttacker) {
    CalmEnemy();
    OpenDuel();
    PlaceAt(Hero(), -0.8f);
    PlaceAt(Foe(), 0.8f);
    Frame(60);
    Hero().ChangePosition(Hero().xForward);  // a lunge, no blow
    Frame(60);
    EXPECT_NEAR(X(Foe()) - X(Hero()), Hero().contactGap, 1e-3f);
    EXPECT_NEAR(X(Foe()), 0.8f, 1e-4f) << "the lunge does not shove";
    const float heroAt = X(Hero());
    Hero().ChangePosition(Hero().xForward);
    Frame(60);
    EXPECT_NEAR(X(Hero()), heroAt, 1e-4f) << "already at contact";

    // Both lunge at once from afar: they meet, neither passes.
    PlaceAt(Hero(), -1.5f);
    PlaceAt(Foe(), 1.5f);
    Hero().ChangePosition(3 * Hero().xForward);
    Foe().ChangePosition(3 * Foe().xForward);
    for (int i = 0; i < 60; ++i) {
        Frame();
        ASSERT_GE(X(Foe()) - X(Hero()), Hero().contactGap - 1e-3f) << i;
    }

    // A hit while lunging: the push composes with the lunge, and the victim ends up further from
    // the attacker than it started.
    PlaceAt(Hero(), -1.5f);
    PlaceAt(Foe(), 1.5f);
    Frame(60);
    Foe().ResumeCaculate();
    Foe().ChangePosition(Foe().xForward);
    Frame(10);
    Foe().Hit(true);
    Frame(60);
    EXPECT_GT(X(Foe()), 1.5f - Foe().xForward + 0.1f);
    EXPECT_NEAR(X(Hero()), -1.5f, 1e-4f);
}

}  // namespace
}  // namespace Kelvarro::Testing
