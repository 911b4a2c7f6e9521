// The level table in play: at each level the enemy takes up the level's weapon, draws its waits
// from the level's range, winds up and pushes as the level says; a player who presses FIGHT! and
// nothing else loses every level; and for a fixed seed no level plays as the one before it did.
#include <sstream>
#include <string>

#include "content/Levels.h"
#include "data/Profile.h"
#include "engine/Random.h"
#include "engine/ui/Button.h"
#include "tests/battle/DuelFixture.h"

namespace Kelvarro::Testing {
namespace {

class LevelTableDuel : public DuelFixture {
  protected:
    // The battle again, at `level`; the enemy draws its first wait when the battle starts.
    void PlayAt(int level, uint64_t seed = 0) {
        Profile::Instance()->SetLevel(level);
        if (seed) engine::Random::InitState(seed);
        RestartBattle();
    }

    // What an idle player meets in the first seconds of a level's duel: the enemy's first wait,
    // when its wind-up shows, when it acts and how, and where the player stands.
    std::string Watch(int level, uint64_t seed) {
        PlayAt(level, seed);
        std::ostringstream seen;
        seen << "wait " << Foe().timeDelayAttack;
        OpenDuel();
        bool winding = false;
        State pose = Pose(Foe());
        for (int frame = 0; frame < 60 * 7 && Battle().m_Played; ++frame) {
            Frame();
            if (Foe().Cue().has_value() != winding) {
                winding = !winding;
                seen << " | " << frame << (winding ? " winds up" : " stops");
            }
            if (Pose(Foe()) != pose) {
                pose = Pose(Foe());
                seen << " | " << frame << " " << StateName(pose) << " player at " << X(Hero());
            }
        }
        seen << " | ends with the player at " << X(Hero());
        return seen.str();
    }
};

TEST_F(LevelTableDuel, AnIdlePlayerLosesEveryLevelToTheLevelsEnemy) {
    for (int level : {1, 6, 11, 21, 31, 41, 50, 120}) {
        SCOPED_TRACE("level " + std::to_string(level));
        PlayAt(level);
        const Content::LevelRecord record = Content::LevelAt(level);
        EXPECT_EQ(Foe().fighter->weapons[Foe().indexWeapon]->name, record.enemyWeapon);
        EXPECT_FLOAT_EQ(Foe().timeDelayMin, record.enemyDelayMin);
        EXPECT_FLOAT_EQ(Foe().timeDelayMax, record.enemyDelayMax);
        EXPECT_FLOAT_EQ(Foe().windUp, record.enemyWindUp);
        EXPECT_FLOAT_EQ(Foe().pushScale, record.enemyPush);
        OpenDuel();
        ASSERT_NE(Foe().fighter->CurrentWeapon(), nullptr);
        EXPECT_EQ(Foe().fighter->CurrentWeapon()->name, record.enemyWeapon);
        ASSERT_TRUE(FrameUntil([this] { return !Battle().m_Played; }, 60 * 90))
            << "the enemy never finished the idle player";
        EXPECT_TRUE(Battle().replayButton->GetGameObject().ActiveSelf()) << "a loss";
        EXPECT_EQ(Profile::Instance()->Level(), level);
    }
}

// Levels used to come in bands that played alike (level 1 as level 5, 41 as 60). Now, with the
// same seed, each level from 1 to 100 shows the idle player something the level before did not;
// and the same level shows the same, so the difference is the level's.
TEST_F(LevelTableDuel, ForOneSeedEachLevelToAHundredPlaysDifferentlyFromTheOneBefore) {
    constexpr uint64_t Seed = 99;
    const std::string again = Watch(7, Seed);
    EXPECT_EQ(Watch(7, Seed), again) << "one level, one seed: one duel";
    std::string before = Watch(1, Seed);
    for (int level = 2; level <= 100; ++level) {
        const std::string now = Watch(level, Seed);
        EXPECT_NE(now, before) << "level " << level << " plays as level " << level - 1 << ": "
                               << now;
        before = now;
    }
}

}  // namespace
}  // namespace Kelvarro::Testing
