#pragma once
// The level table, read from assets/levels.json: a curve of rows, each at a level, giving the
// enemy's weapon, the range its wait between actions is drawn from, how long it winds up before
// acting, how far its hits push, and the coins a win pays. Between two rows every number moves
// in a straight line level by level, so each level has values of its own; the weapon is the one
// of the row at or below the level. Levels past the last row play that row.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Kelvarro::Content {

// Far more than any level table needs.
constexpr size_t MaxLevelsFileBytes = 1 << 20;
// The shortest wind-up a row may ask for: less and a player cannot see the action coming.
constexpr float ShortestWindUp = 0.35f;

// What one level asks of the player, and what winning it pays.
struct LevelRecord {
    int level = 1;
    std::string enemyWeapon;   // a weapon's name in weapons.json
    float enemyDelayMin = 3;   // seconds of duel time between the enemy's actions: each wait
    float enemyDelayMax = 3;   // is drawn anew from [min, max]
    float enemyWindUp = 0.5f;  // the last seconds of each wait, in which the enemy winds up
    float enemyPush = 1;       // how far the enemy's hits push, as a share of the usual
    int coins = 20;            // paid for a win
};

// The level table the game reads: levels.json in the assets folder.
std::string LevelsPath();
// Reads and checks the table once (later calls use what was read); `weapons` are the names the
// enemy may take up. Nothing when it can work, else one line naming the file, the row and the
// field.
std::optional<std::string> CheckLevels(const std::string& path,
                                       const std::vector<std::string>& weapons);

// The record of `level` (1 and up; a smaller number reads as level 1). Throws
// engine::AssetRefused with the line of CheckLevels when the table is missing or cannot work.
LevelRecord LevelAt(int level);
LevelRecord LevelAt(int level, const std::string& path);
// The coins a win of `level` pays.
int LevelCoins(int level);

}  // namespace Kelvarro::Content
