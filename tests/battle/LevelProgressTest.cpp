// A won level takes the player's progress one level on, in the save file, and says so on the
// event bus; a lost one leaves it where it is.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/EventManager.h"
#include "data/Profile.h"
#include "data/Security.h"
#include "engine/ui/Button.h"
#include "tests/battle/DuelFixture.h"

namespace Kelvarro::Testing {
namespace {

class LevelProgress : public DuelFixture {
  protected:
    void SetUp() override {
        DuelFixture::SetUp();
        EventManager::Instance()->Subscribe(EventType::LevelPregressChanged,
                                            EventListener::Bind<&LevelProgress::Heard>(this));
    }
    void Heard() {
        ++announced;
        heardLevel = Profile::Instance()->Level();
    }
    // Opens the duel and pushes the loser into its region.
    void Finish(bool win) {
        CalmEnemy();
        OpenDuel();
        (win ? static_cast<Warrior&>(Foe()) : static_cast<Warrior&>(Hero())).ChangePosition(-6);
        ASSERT_TRUE(FrameUntil([&] { return !Battle().m_Played; }, 120));
    }
    std::string SavedJson() {
        Profile::WaitForSaves();  // saves land on the background writer
        std::ifstream in(Profile::SavePath(), std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return Security::Decrypt(text, Profile::Passphase()).text;
    }
    void NextLevel() {
        engine::Ref<Gameplay> old = &Battle();
        Click(Battle().nextButton.Get());
        ASSERT_TRUE(FrameUntil([&] {
            return Gameplay::Instance() && Gameplay::Instance() != old.Get() &&
                   Gameplay::Instance()->HasStarted();
        }));
    }

    int announced = 0;
    int heardLevel = 0;
};

class OneLevel : public LevelProgress, public ::testing::WithParamInterface<bool> {};

TEST_P(OneLevel, AWinAdvancesTheLevelAndALossLeavesIt) {
    const bool win = GetParam();
    Profile& profile = *Profile::Instance();
    const int level = profile.Level();
    Finish(win);
    EXPECT_EQ(profile.Level(), level + (win ? 1 : 0));
    // The other warrior falling afterwards changes nothing: a level ends once.
    (win ? static_cast<Warrior&>(Hero()) : static_cast<Warrior&>(Foe())).ChangePosition(-6);
    ASSERT_TRUE(FrameUntil([&] { return Hero().IsDead() && Foe().IsDead(); }, 120));
    Frame(5);
    EXPECT_EQ(profile.Level(), level + (win ? 1 : 0));
    EXPECT_EQ(announced, win ? 1 : 0);
    if (win) {
        EXPECT_EQ(heardLevel, level + 1) << "announced once the level is stored";
    }
    EXPECT_NE(SavedJson().find("\"level\":" + std::to_string(profile.Level()) + ","),
              std::string::npos)
        << SavedJson();
}

INSTANTIATE_TEST_SUITE_P(Results, OneLevel, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Win" : "Loss"; });

// Each new battle scene is wired again: the second win counts too.
TEST_F(LevelProgress, TwoWinsInARowAdvanceTwoLevels) {
    const int level = Profile::Instance()->Level();
    Finish(true);
    NextLevel();
    Finish(true);
    Frame(5);
    EXPECT_EQ(Profile::Instance()->Level(), level + 2);
    EXPECT_EQ(announced, 2);
}

}  // namespace
}  // namespace Kelvarro::Testing
