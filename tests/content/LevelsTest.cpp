// The level table: what each level asks and pays, the curve that joins its rows level by level
// and holds past the last, and the tables the loader refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/Levels.h"
#include "content/Weapons.h"
#include "engine/Application.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Content {
namespace {

namespace fs = std::filesystem;

// The names handed to CheckLevels for the made-up tables below, so what those tests accept or
// refuse does not hang on the game's own weapons.json.
const std::vector<std::string> Weapons{"Sword", "Axe", "Spear", "Hammer"};

// CheckLevels gives nothing for a table that passes and a line of complaint for one it refuses.
// Both real files are read here, so a weapon renamed in weapons.json but not in the level table
// fails this test.
TEST(LevelTableTest, TheGamesTablePassesAndItsEnemyWeaponsExist) {
    const std::string assets = engine::Application::AssetsPath();
    EXPECT_EQ(CheckLevels(LevelsPath(), WeaponNames(assets + "/weapons.json")), std::nullopt);
}

TEST(LevelTableTest, CoinsStartAtTwentyAndRiseByTwoUpToAHundred) {
    EXPECT_EQ(LevelCoins(1), 20);
    EXPECT_EQ(LevelCoins(2), 22);
    // The last turn compares level 41 with level 40: forty steps of 2 on top of 20 make the 100 at
    // which the pay stops rising.
    for (int level = 1; level < 41; ++level)
        EXPECT_EQ(LevelCoins(level + 1), LevelCoins(level) + 2);
    EXPECT_EQ(LevelCoins(41), 100);
    EXPECT_EQ(LevelCoins(1000), 100);
}

// The curve: every level to 100 asks a little more than the one before (each of the enemy's
// waits is shorter, so no two levels in a row are alike), every wind-up gives a player at least
// 0.35 s and fits in the shortest wait, and from the last row on the values hold.
TEST(LevelTableTest, EveryLevelToAHundredIsHarderThanTheOneBefore) {
    // The middle of the range is checked beside its lower end, so that a longer maximum cannot
    // cancel out a shorter minimum.
    auto mean = [](const LevelRecord& r) { return (r.enemyDelayMin + r.enemyDelayMax) / 2; };
    for (int level = 2; level <= 100; ++level) {
        const LevelRecord before = LevelAt(level - 1), now = LevelAt(level);
        EXPECT_LT(now.enemyDelayMin, before.enemyDelayMin) << level;
        EXPECT_LT(mean(now), mean(before)) << level;
        // Wind-up and push may stay the same from one level to the next; only the waits must
        // change strictly.
        EXPECT_LE(now.enemyWindUp, before.enemyWindUp) << level;
        EXPECT_GE(now.enemyPush, before.enemyPush) << level;
        EXPECT_GE(now.enemyWindUp, ShortestWindUp) << level;
        // Held against the lower end of the range, the wind-up fits whatever wait is drawn from
        // it.
        EXPECT_LE(now.enemyWindUp, now.enemyDelayMin) << level;
    }
    const LevelRecord last = LevelAt(100), far = LevelAt(5000);
    EXPECT_EQ(far.enemyWeapon, last.enemyWeapon);
    EXPECT_FLOAT_EQ(far.enemyDelayMin, last.enemyDelayMin);
    EXPECT_FLOAT_EQ(far.enemyDelayMax, last.enemyDelayMax);
    EXPECT_FLOAT_EQ(far.enemyWindUp, last.enemyWindUp);
    EXPECT_FLOAT_EQ(far.enemyPush, last.enemyPush);
}

struct TableFile {
    Testing::TempDataDir dir;
    std::string Write(const std::string& text) {
        // The counter is shared by every TableFile, so no two tables written in one run of the
        // program get the same file name.
        static int n = 0;
        const fs::path path = dir.Path() / ("levels" + std::to_string(++n) + ".json");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out.
        std::ofstream(path) << text;
        return path.string();
    }
};

// Between two rows each number moves in a straight line, level by level; the weapon is the row's
// at or below the level; past the last row, the last row holds.
TEST(LevelTableTest, RowsAreJoinedLevelByLevelAndTheLastHolds) {
    TableFile file;
    const std::string path = file.Write(R"({"levels":[
        {"level":1,"enemyWeapon":"Axe","enemyDelay":[3,4],"enemyWindUp":1,"enemyPush":1,"coins":10},
        {"level":5,"enemyWeapon":"Spear","enemyDelay":[1,2],"enemyWindUp":0.5,"enemyPush":3,"coins":50}]})");
    ASSERT_EQ(CheckLevels(path, Weapons), std::nullopt);
    // Level 3 lies halfway between rows 1 and 5: the shorter wait goes from 3 to 1 and gives 2,
    // the wind-up from 1 to 0.5 gives 0.75, and the coins from 10 to 50 give 30. Level 2 is a
    // quarter of the way: 10 + 40 / 4 = 20 coins.
    const LevelRecord three = LevelAt(3, path), five = LevelAt(5, path), far = LevelAt(900, path);
    EXPECT_EQ(three.enemyWeapon, "Axe");
    EXPECT_FLOAT_EQ(three.enemyDelayMin, 2);
    EXPECT_FLOAT_EQ(three.enemyDelayMax, 3);
    EXPECT_FLOAT_EQ(three.enemyWindUp, 0.75f);
    EXPECT_FLOAT_EQ(three.enemyPush, 2);
    EXPECT_EQ(three.coins, 30);
    EXPECT_EQ(LevelAt(2, path).coins, 20);
    EXPECT_EQ(five.enemyWeapon, "Spear");
    EXPECT_FLOAT_EQ(five.enemyDelayMin, 1);
    EXPECT_EQ(five.coins, 50);
    EXPECT_EQ(far.enemyWeapon, "Spear");
    EXPECT_FLOAT_EQ(far.enemyDelayMax, 2);
    EXPECT_FLOAT_EQ(far.enemyWindUp, 0.5f);
    EXPECT_EQ(far.coins, 50);
    EXPECT_EQ(LevelAt(0, path).enemyWeapon, "Axe");  // below the first level reads as level 1
    // The line is not carried on below the first row: at half a second a level it would give 7
    // here, not 3.
    EXPECT_FLOAT_EQ(LevelAt(-7, path).enemyDelayMin, 3);
}

TEST(LevelTableTest, AnEnemyWeaponThatIsNoWeaponIsRefused) {
    TableFile file;
    const std::string path = file.Write(
        R"({"levels":[{"level":1,"enemyWeapon":"Club","enemyDelay":[1,2],"enemyWindUp":0.5,"coins":1}]})");
    const auto line = CheckLevels(path, Weapons);
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("row 1 (level 1): 'enemyWeapon' names no weapon of weapons.json"),
              std::string::npos)
        << *line;
}

// `name` becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores. `says` is a piece of the expected complaint, so rewording a message in the loader
// means changing it here too.
struct Broken {
    const char* name;
    const char* text;
    const char* says;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Broken's namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const Broken& c, std::ostream* out) {
    *out << c.name;
}

// Joins neighbouring string literals at compile time, so `fields` must itself be a literal. Tables
// that need another first level, no level or two rows are written out in full.
#define ROW(fields) R"({"levels":[{"level":1,"enemyWeapon":"Axe",)" fields "}]}"
// The limits are tried from just outside: a wind-up of 0.3 is under 0.35, and one of 1.5 would fit
// the longer wait of 2 but not the shorter one of 1.
const Broken BrokenTables[] = {
    {"NotJson", "{", "is not JSON"},
    {"NoLevels", R"({"bands":[]})", "holds no list of levels"},
    {"EmptyLevels", R"({"levels":[]})", "lists no level"},
    {"FirstNotAtOne",
     R"({"levels":[{"level":2,"enemyWeapon":"Axe","enemyDelay":[1,2],"enemyWindUp":0.5,"coins":1}]})",
     "the first row must be level 1"},
    {"LevelGoesDown",
     R"({"levels":[{"level":1,"enemyWeapon":"Axe","enemyDelay":[1,2],"enemyWindUp":0.5,"coins":1},
                   {"level":1,"enemyWeapon":"Axe","enemyDelay":[1,2],"enemyWindUp":0.5,"coins":1}]})",
     "row 2 (level 1): 'level' must be above"},
    {"NoLevel",
     R"({"levels":[{"enemyWeapon":"Axe","enemyDelay":[1,2],"enemyWindUp":0.5,"coins":1}]})",
     "'level' (its level) is missing"},
    {"DelayBackwards", ROW(R"("enemyDelay":[2,1],"enemyWindUp":0.5,"coins":1)"),
     "from the shorter wait to the longer"},
    {"ZeroDelay", ROW(R"("enemyDelay":[0,1],"enemyWindUp":0.5,"coins":1)"),
     "'enemyDelay' must be above 0"},
    {"OneDelay", ROW(R"("enemyDelay":[1],"enemyWindUp":0.5,"coins":1)"),
     "'enemyDelay' must be two numbers"},
    {"NoWindUp", ROW(R"("enemyDelay":[1,2],"coins":1)"), "'enemyWindUp' (seconds the enemy"},
    {"WindUpTooShortToSee", ROW(R"("enemyDelay":[1,2],"enemyWindUp":0.3,"coins":1)"),
     "'enemyWindUp' (seconds the enemy winds up) must be from 0.35"},
    {"WindUpLongerThanAWait", ROW(R"("enemyDelay":[1,2],"enemyWindUp":1.5,"coins":1)"),
     "'enemyWindUp' must fit in the shorter wait"},
    {"PushOfNothing", ROW(R"("enemyDelay":[1,2],"enemyWindUp":0.5,"enemyPush":0,"coins":1)"),
     "'enemyPush' (how far its hits push) must be above 0"},
    {"NegativeCoins", ROW(R"("enemyDelay":[1,2],"enemyWindUp":0.5,"coins":-5)"),
     "'coins' (what a win pays) must be a whole number from 0"},
    {"NoCoins", ROW(R"("enemyDelay":[1,2],"enemyWindUp":0.5)"),
     "'coins' (what a win pays) is missing"},
};
#undef ROW

class BrokenLevelTable : public ::testing::TestWithParam<Broken> {};

// The complaint must also name the file it is about, and reading a level from the same table must
// throw rather than return a record made from bad rows.
TEST_P(BrokenLevelTable, IsRefusedNamingRowAndField) {
    TableFile file;
    const std::string path = file.Write(GetParam().text);
    const auto line = CheckLevels(path, Weapons);
    ASSERT_TRUE(line);
    EXPECT_NE(line->find(GetParam().says), std::string::npos) << *line;
    EXPECT_NE(line->find(path), std::string::npos) << *line;
    EXPECT_THROW(LevelAt(1, path), std::runtime_error);
}

// The last argument names each case after its table, as in IsRefusedNamingRowAndField/ZeroDelay,
// where GoogleTest would otherwise number them.
INSTANTIATE_TEST_SUITE_P(Levels, BrokenLevelTable, ::testing::ValuesIn(BrokenTables),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Kelvarro::Content
