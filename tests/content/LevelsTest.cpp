// The level table: what each level asks and pays, the band that repeats past the table's end,
// and the tables the loader refuses.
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

// Checks the level table both as the game ships it and as small JSON files written for one test.
// CheckLevels returns nothing for a table it accepts and a line of complaint for one it refuses,
// while LevelAt turns a table into the record of one level and throws on a refused one. Tests that
// write a file pass its path along; without a path the lookups use the default table. The names
// here stand in for the weapon list when written tables are checked.
const std::vector<std::string> Weapons{"Sword", "Axe", "Spear", "Hammer"};

TEST(LevelTableTest, TheGamesTablePassesAndItsEnemyWeaponsExist) {
    const std::string assets = engine::Application::AssetsPath();
    // The names come from weapons.json itself, so an enemy weapon missing there fails this test.
    EXPECT_EQ(CheckLevels(LevelsPath(), WeaponNames(assets + "/weapons.json")), std::nullopt);
}

TEST(LevelTableTest, CoinsStartAtTwentyAndRiseByTwoUpToAHundred) {
    EXPECT_EQ(LevelCoins(1), 20);
    EXPECT_EQ(LevelCoins(2), 22);
    for (int level = 1; level < 41; ++level)
        EXPECT_EQ(LevelCoins(level + 1), LevelCoins(level) + 2);
    // Forty steps of 2 on top of 20 reach the limit exactly: 20 + 40 * 2 = 100.
    EXPECT_EQ(LevelCoins(41), 100);
    EXPECT_EQ(LevelCoins(1000), 100);
}

TEST(LevelTableTest, LaterLevelsGiveTheEnemyLessTimeBetweenActions) {
    const LevelRecord first = LevelAt(1), late = LevelAt(40);
    // The longest wait at level 40 must be shorter than the shortest at level 1, so the two ranges
    // do not even touch.
    EXPECT_LT(late.enemyDelayMax, first.enemyDelayMin);
    auto mean = [](const LevelRecord& r) { return (r.enemyDelayMin + r.enemyDelayMax) / 2; };
    for (int level = 1; level < 60; ++level) {
        EXPECT_LE(LevelAt(level + 1).enemyDelayMin, LevelAt(level).enemyDelayMin) << level;
        // The shorter wait alone would let the range widen: going from [3,4] to [2.9,5] lowers the
        // minimum but raises the mean from 3.5 to 3.95. The small margin absorbs float rounding.
        EXPECT_LE(mean(LevelAt(level + 1)), mean(LevelAt(level)) + 1e-6f) << level;
    }
}

struct TableFile {
    Testing::TempDataDir dir;
    std::string Write(const std::string& text) {
        // Shared by all TableFile objects, so no two tables written in one run get the same file
        // name.
        static int n = 0;
        const fs::path path = dir.Path() / ("levels" + std::to_string(++n) + ".json");
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the path is returned.
        std::ofstream(path) << text;
        return path.string();
    }
};

TEST(LevelTableTest, BandsRunToTheNextAndTheLastRepeats) {
    TableFile file;
    const std::string path = file.Write(R"({"bands":[
        {"from":1,"enemyWeapon":"Axe","enemyDelay":[3,4],"coins":10,"coinsPerLevel":5},
        {"from":4,"enemyWeapon":"Spear","enemyDelay":[1.5,1.5],"coins":50}]})");
    ASSERT_EQ(CheckLevels(path, Weapons), std::nullopt);
    const LevelRecord three = LevelAt(3, path), four = LevelAt(4, path), far = LevelAt(900, path);
    EXPECT_EQ(three.enemyWeapon, "Axe");
    // Coins count from the band's first level: 10 + (3 - 1) * 5 = 20.
    EXPECT_EQ(three.coins, 20);
    EXPECT_FLOAT_EQ(three.enemyDelayMin, 3);
    EXPECT_FLOAT_EQ(three.enemyDelayMax, 4);
    EXPECT_EQ(four.enemyWeapon, "Spear");
    EXPECT_EQ(four.coins, 50);
    EXPECT_EQ(far.enemyWeapon, "Spear");
    // This band gives no coinsPerLevel, so its pay stays at 50 however far the level goes.
    EXPECT_EQ(far.coins, 50);
    EXPECT_FLOAT_EQ(far.enemyDelayMax, 1.5f);
    EXPECT_EQ(LevelAt(0, path).enemyWeapon, "Axe");  // below the first level reads as level 1
}

TEST(LevelTableTest, CoinsThatKeepRisingStopBeforeOverflowing) {
    TableFile file;
    const std::string path = file.Write(
        R"({"bands":[{"from":1,"enemyWeapon":"Axe","enemyDelay":[3,4],"coins":1,"coinsPerLevel":1000000}]})");
    // Unlimited, the sum would be 1 + 999999 * 1000000, far beyond 32 bits; the pay stops at
    // 1000000 instead.
    EXPECT_EQ(LevelAt(1000000, path).coins, 1000000);
}

TEST(LevelTableTest, AnEnemyWeaponThatIsNoWeaponIsRefused) {
    TableFile file;
    const std::string path =
        file.Write(R"({"bands":[{"from":1,"enemyWeapon":"Club","enemyDelay":[1,2],"coins":1}]})");
    const auto line = CheckLevels(path, Weapons);
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("band 1 (from level 1): 'enemyWeapon' names no weapon of weapons.json"),
              std::string::npos)
        << *line;
}

struct Broken {
    const char* name;
    const char* text;
    const char* says;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Broken; without it
// a failing case would be printed as raw bytes.
void PrintTo(const Broken& c, std::ostream* out) {
    *out << c.name;
}

// The names become parts of test names, so they must be unique and free of spaces and punctuation.
// FromGoesDown repeats 1 after 1, which shows that an equal start is refused too.
const Broken BrokenTables[] = {
    {"NotJson", "{", "is not JSON"},
    {"NoBands", R"({"levels":[]})", "holds no list of bands"},
    {"EmptyBands", R"({"bands":[]})", "lists no band"},
    {"FirstNotAtOne", R"({"bands":[{"from":2,"enemyWeapon":"Axe","enemyDelay":[1,2],"coins":1}]})",
     "the first band must start at level 1"},
    {"FromGoesDown",
     R"({"bands":[{"from":1,"enemyWeapon":"Axe","enemyDelay":[1,2],"coins":1},
                  {"from":1,"enemyWeapon":"Axe","enemyDelay":[1,2],"coins":1}]})",
     "band 2 (from level 1): 'from' must be above"},
    {"DelayBackwards", R"({"bands":[{"from":1,"enemyWeapon":"Axe","enemyDelay":[2,1],"coins":1}]})",
     "from the shorter wait to the longer"},
    {"ZeroDelay", R"({"bands":[{"from":1,"enemyWeapon":"Axe","enemyDelay":[0,1],"coins":1}]})",
     "'enemyDelay' must be above 0"},
    {"OneDelay", R"({"bands":[{"from":1,"enemyWeapon":"Axe","enemyDelay":[1],"coins":1}]})",
     "'enemyDelay' must be two numbers"},
    {"NegativeCoins", R"({"bands":[{"from":1,"enemyWeapon":"Axe","enemyDelay":[1,2],"coins":-5}]})",
     "'coins' must be a whole number from 0"},
    {"NoCoins", R"({"bands":[{"from":1,"enemyWeapon":"Axe","enemyDelay":[1,2]}]})",
     "'coins' (what a win pays) is missing"},
};

class BrokenLevelTable : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenLevelTable, IsRefusedNamingBandAndField) {
    TableFile file;
    const std::string path = file.Write(GetParam().text);
    const auto line = CheckLevels(path, Weapons);
    ASSERT_TRUE(line);
    EXPECT_NE(line->find(GetParam().says), std::string::npos) << *line;
    EXPECT_NE(line->find(path), std::string::npos) << *line;
    // A refused table must not yield a level by another route, so the lookup throws as well.
    EXPECT_THROW(LevelAt(1, path), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Levels, BrokenLevelTable, ::testing::ValuesIn(BrokenTables),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Kelvarro::Content
