// The level table in play: at each level the enemy takes up the band's weapon and draws its
// waits from the band's range, and a player who presses FIGHT! and nothing else loses every
// level, the gentlest and the last band's alike.
#include <string>

#include "content/Levels.h"
#include "data/Profile.h"
#include "engine/ui/Button.h"
#include "tests/battle/DuelFixture.h"

namespace Kelvarro::Testing {
namespace {

class LevelTableDuel : public DuelFixture {
  protected:
    // The battle again, at `level`.
    void PlayAt(int level) {
        Profile::Instance()->SetLevel(level);
        Gameplay* old = &Battle();
        Battle().Restart();
        ASSERT_TRUE(FrameUntil([old] {
            Gameplay* g = Gameplay::Instance();
            return g && g != old && g->HasStarted();
        }));
    }
};

TEST_F(LevelTableDuel, AnIdlePlayerLosesEveryLevelToTheBandsEnemy) {
    for (int level : {1, 6, 11, 21, 31, 41, 50, 120}) {
        SCOPED_TRACE("level " + std::to_string(level));
        PlayAt(level);
        const Content::LevelRecord record = Content::LevelAt(level);
        EXPECT_EQ(Foe().fighter->weapons[Foe().indexWeapon]->name, record.enemyWeapon);
        EXPECT_FLOAT_EQ(Foe().timeDelayMin, record.enemyDelayMin);
        EXPECT_FLOAT_EQ(Foe().timeDelayMax, record.enemyDelayMax);
        OpenDuel();
        ASSERT_NE(Foe().fighter->CurrentWeapon(), nullptr);
        EXPECT_EQ(Foe().fighter->CurrentWeapon()->name, record.enemyWeapon);
        ASSERT_TRUE(FrameUntil([this] { return !Battle().m_Played; }, 60 * 90))
            << "the enemy never finished the idle player";
        EXPECT_TRUE(Battle().replayButton->GetGameObject().ActiveSelf()) << "a loss";
        EXPECT_EQ(Profile::Instance()->Level(), level);
    }
}

}  // namespace
}  // namespace Kelvarro::Testing
