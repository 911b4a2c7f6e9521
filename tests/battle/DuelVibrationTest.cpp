// The duel through the phone's vibrator: a hit on the player's warrior is a light buzz, the
// player's death a heavy one, a win a medium one, each through the device utilities, so that
// the vibration switch silences them all. Hits on the enemy do not buzz.
#include "data/Preference.h"
#include "feedback/Utils.h"
#include "tests/battle/DuelFixture.h"

namespace Kelvarro::Testing {
namespace {

class DuelVibration : public DuelFixture {
  protected:
    Utils& Device() { return *Utils::Instance(); }
    // Pushes the loser into its dead region and waits for the result.
    void Finish(bool win) {
        (win ? static_cast<Warrior&>(Foe()) : static_cast<Warrior&>(Hero())).ChangePosition(-6);
        ASSERT_TRUE(FrameUntil([&] { return !Battle().m_Played; }, 120));
    }
};

TEST_F(DuelVibration, HitsOnThePlayerBuzzLightlyAndTheEndsBuzzByResult) {
    for (bool win : {false, true}) {
        SCOPED_TRACE(win ? "a win" : "a loss");
        CalmEnemy();
        PlainEnemy();  // a thrown hit does not end the level
        OpenDuel();
        const int before = Device().VibrationsAsked();
        Foe().Hit(true);  // a thrown hit on the enemy
        Frame();
        EXPECT_EQ(Device().VibrationsAsked(), before) << "the enemy's hits do not buzz";
        Hero().Hit(true);
        EXPECT_EQ(Device().VibrationsAsked(), before + 1);
        EXPECT_EQ(Device().LastVibration(), VibrationLevel::Light);
        Frame(60);
        Finish(win);
        EXPECT_EQ(Device().VibrationsAsked(), before + 2);
        EXPECT_EQ(Device().LastVibration(), win ? VibrationLevel::Medium : VibrationLevel::Heavy);
        Frame(60);
        EXPECT_EQ(Device().VibrationsAsked(), before + 2) << "one buzz for the result";

        ASSERT_NO_FATAL_FAILURE(RestartBattle());
    }
}

TEST_F(DuelVibration, TheSwitchSilencesEveryOne) {
    Preference::Instance()->SetVibrationOn(false);
    CalmEnemy();
    OpenDuel();
    const int before = Device().VibrationsAsked();
    Hero().Hit(true);
    Frame(60);
    Finish(false);
    EXPECT_EQ(Device().VibrationsAsked(), before);
}

}  // namespace
}  // namespace Kelvarro::Testing
