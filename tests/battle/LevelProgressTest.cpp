// A won level takes the player's progress one level on, in the save file, and says so on the
// event bus; a lost one leaves it where it is. The battle tells the game of each level's start,
// fight and end once each, whatever the duel's cues and banner do meanwhile.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/EventManager.h"
#include "core/LevelAnnouncer.h"
#include "data/Profile.h"
#include "data/Security.h"
#include "engine/GameObject.h"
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

// Two levels played through the real battle, the first won and then its player falling too,
// the second lost: each battle is heard starting, fighting and ending once, in that order.
TEST_F(LevelProgress, EachLevelIsAnnouncedStartingFightingAndEndingOnce) {
    struct Heard {
        LevelMoment moment;
        uint64_t battle;
        bool won;
    };
    std::vector<Heard> heard;
    engine::GameObject* ear = engine::GameObject::Create("Ear");
    engine::DontDestroyOnLoad(ear);
    LevelAnnouncer::Listen(*ear, [&](const LevelNews& news) {
        heard.push_back({news.moment, news.battle, news.won});
    });
    // The first battle had started before anyone listened: its fight and end are heard, the next
    // battles whole.
    const uint64_t first = Battle().InstanceId();
    Finish(true);
    NextLevel();
    const uint64_t second = Battle().InstanceId();
    DrawStroke();
    Finish(true);
    Hero().ChangePosition(-6);
    ASSERT_TRUE(FrameUntil([&] { return Hero().IsDead(); }, 120));
    NextLevel();
    const uint64_t third = Battle().InstanceId();
    DrawStroke();
    Finish(false);
    Frame(5);
    const std::vector<Heard> expected = {
        {LevelMoment::Fight, first, false},  {LevelMoment::End, first, true},
        {LevelMoment::Start, second, false}, {LevelMoment::Fight, second, false},
        {LevelMoment::End, second, true},    {LevelMoment::Start, third, false},
        {LevelMoment::Fight, third, false},  {LevelMoment::End, third, false},
    };
    ASSERT_EQ(heard.size(), expected.size());
    for (size_t i = 0; i < heard.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(heard[i].moment, expected[i].moment);
        EXPECT_EQ(heard[i].battle, expected[i].battle);
        EXPECT_EQ(heard[i].won, expected[i].won);
    }
    EXPECT_NE(first, second);
}

}  // namespace
}  // namespace Kelvarro::Testing
