/*
 * Turns a JSON level table into checked rows and answers what a given level asks by blending the
 * two rows around it. LoadFile parses through a cache, and every refusal on the way is thrown as
 * AssetRefused with the path, mostly with the row and field as well. Parse guarantees at least one
 * row, a first row at level 1 and strictly rising levels, and LevelAt relies on all three without
 * checking again. CheckLevels reads through the same cache, but returns a failure as text and also
 * compares weapon names with the caller's list.
 */
#include "content/Levels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/AssetCache.h"

namespace Kelvarro::Content {

namespace {

using nlohmann::json;

// Both limits fit in an int, so the casts from int64_t in ParseRow lose nothing.
constexpr int64_t MostCoins = 1000000;
constexpr int64_t LastLevel = 1000000;

[[noreturn]] void Refuse(const std::string& path, const std::string& where,
                         const std::string& why) {
    throw engine::AssetRefused("levels: " + path + ": " + where + ": " + why);
}

std::string Show(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// A number of `key` from `low` to `high` (above `low` when `open`); `fallback` when absent, or a
// refusal when there is none.
float Number(const json& row, const char* key, float low, float high, bool open,
             std::optional<float> fallback, const std::string& path, const std::string& where,
             const char* what) {
    if (!row.contains(key)) {
        if (fallback) return *fallback;
        Refuse(path, where, std::string("'") + key + "' (" + what + ") is missing");
    }
    const json& v = row.at(key);
    // Anything that is not a number becomes NAN, so the finiteness test below refuses it with the
    // same message as a value out of range.
    const float f = v.is_number() ? static_cast<float>(v.get<double>()) : NAN;
    if (!std::isfinite(f) || (open ? !(f > low) : !(f >= low)) || f > high)
        Refuse(path, where,
               std::string("'") + key + "' (" + what + ") must be " + (open ? "above " : "from ") +
                   Show(low) + (open ? " and at most " : " to ") + Show(high) + " (it is " +
                   v.dump() + ")");
    return f;
}

// Only JSON integers pass: 3 is accepted, while 3.0 is refused even though its value is whole.
int64_t Whole(const json& row, const char* key, int64_t low, int64_t high, const std::string& path,
              const std::string& where, const char* what) {
    if (!row.contains(key))
        Refuse(path, where, std::string("'") + key + "' (" + what + ") is missing");
    const json& v = row.at(key);
    if (!v.is_number_integer() || v.get<int64_t>() < low || v.get<int64_t>() > high)
        Refuse(path, where,
               std::string("'") + key + "' (" + what + ") must be a whole number from " +
                   std::to_string(low) + " to " + std::to_string(high) + " (it is " + v.dump() +
                   ")");
    return v.get<int64_t>();
}

float Wait(const json& v, const std::string& path, const std::string& where) {
    if (!v.is_number()) Refuse(path, where, "'enemyDelay' must be two numbers of seconds");
    const float f = static_cast<float>(v.get<double>());
    if (!std::isfinite(f) || !(f > 0) || f > 3600)
        Refuse(path, where,
               "'enemyDelay' must be above 0 and at most 3600 s (it is " + v.dump() + ")");
    return f;
}

// ParseRow sets every field or throws, so these initial values never stand in for a missing key;
// the one optional key, the push, gets its fallback there.
struct Row {
    int level = 1;
    std::string weapon;
    float delayMin = 3, delayMax = 3, windUp = 0.5f, push = 1;
    int coins = 20;
};

struct Table {
    std::vector<Row> rows;  // by level, rising, the first at level 1
};

// `where` is changed for the caller too: once the level is read, "row 3" becomes "row 3 (level
// 10)", and the order checks in Parse then name the level as well.
Row ParseRow(const json& r, const std::string& path, std::string& where) {
    if (!r.is_object()) Refuse(path, where, "must be an object");
    Row row;
    row.level = static_cast<int>(Whole(r, "level", 1, LastLevel, path, where, "its level"));
    where += " (level " + std::to_string(row.level) + ")";
    // The contains test must come first, because operator[] on a const json object may not be used
    // with an absent key.
    if (!r.contains("enemyWeapon") || !r["enemyWeapon"].is_string() ||
        r["enemyWeapon"].get<std::string>().empty())
        Refuse(path, where, "'enemyWeapon' must name a weapon");
    row.weapon = r["enemyWeapon"].get<std::string>();
    // An absent key yields a null value, which fails the array test and so gets the same refusal
    // as a wrong shape.
    const json delay = r.value("enemyDelay", json());
    if (!delay.is_array() || delay.size() != 2)
        Refuse(path, where, "'enemyDelay' must be two numbers of seconds");
    row.delayMin = Wait(delay[0], path, where);
    row.delayMax = Wait(delay[1], path, where);
    // Equal waits are allowed and give a range of a single value.
    if (row.delayMax < row.delayMin)
        Refuse(path, where, "'enemyDelay' must run from the shorter wait to the longer");
    row.windUp = Number(r, "enemyWindUp", ShortestWindUp, 60, false, {}, path, where,
                        "seconds the enemy winds up");
    // Together with ShortestWindUp this also bounds the shorter wait: 0.3 s passes Wait, yet no
    // permitted wind-up fits in it, so the row is refused.
    if (row.windUp > row.delayMin)
        Refuse(path, where,
               "'enemyWindUp' must fit in the shorter wait (" + Show(row.delayMin) +
                   " s), so that every action is wound up in full");
    row.push = Number(r, "enemyPush", 0, 10, true, 1.0f, path, where, "how far its hits push");
    row.coins = static_cast<int>(Whole(r, "coins", 0, MostCoins, path, where, "what a win pays"));
    return row;
}

Table Parse(const json& doc, const std::string& path) {
    if (!doc.is_object() || !doc.contains("levels") || !doc["levels"].is_array())
        throw engine::AssetRefused("levels: " + path + " holds no list of levels");
    if (doc["levels"].empty()) throw engine::AssetRefused("levels: " + path + " lists no level");
    Table table;
    for (size_t i = 0; i < doc["levels"].size(); ++i) {
        std::string where = "row " + std::to_string(i + 1);
        Row row = ParseRow(doc["levels"][i], path, where);
        if (i == 0 && row.level != 1) Refuse(path, where, "the first row must be level 1");
        // Equal levels are refused too, since LevelAt divides by the gap between neighbouring
        // rows.
        if (i > 0 && row.level <= table.rows.back().level)
            Refuse(path, where, "'level' must be above the previous row's");
        table.rows.push_back(std::move(row));
    }
    return table;
}

const Table& LoadFile(const std::string& path) {
    static engine::AssetCache<Table> tables(
        "levels", MaxLevelsFileBytes,
        [](const engine::AssetFile& file) { return Parse(file.Json(), file.Path()); });
    return tables.Get(path);
}

float Between(float from, float to, double share) {
    return static_cast<float>(from + (to - from) * share);
}

}  // namespace

std::string LevelsPath() {
    return engine::Application::AssetsPath() + "/levels.json";
}

std::optional<std::string> CheckLevels(const std::string& path,
                                       const std::vector<std::string>& weapons) {
    try {
        const Table& table = LoadFile(path);
        for (size_t i = 0; i < table.rows.size(); ++i) {
            const Row& row = table.rows[i];
            // LevelAt does not make this check, so an unknown weapon name passes through it
            // unchanged. Only the first bad row is reported.
            if (std::find(weapons.begin(), weapons.end(), row.weapon) == weapons.end())
                return "levels: " + path + ": row " + std::to_string(i + 1) + " (level " +
                       std::to_string(row.level) + "): 'enemyWeapon' names no weapon of " +
                       "weapons.json (\"" + row.weapon + "\")";
        }
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

LevelRecord LevelAt(int level) {
    return LevelAt(level, LevelsPath());
}

// With rows at levels 1 and 5 whose shorter waits are 3 and 2 s, level 2 has a share of 0.25 and a
// shorter wait of 2.75 s.
LevelRecord LevelAt(int level, const std::string& path) {
    const Table& table = LoadFile(path);
    level = std::max(level, 1);
    // The last row at or below this level, and the one after it, if any.
    const auto next = std::upper_bound(table.rows.begin(), table.rows.end(), level,
                                       [](int l, const Row& r) { return l < r.level; });
    // Stepping back is valid because the level is at least 1 and the first row is level 1, so
    // `next` is never the beginning.
    const Row& low = *(next - 1);
    const Row& high = next == table.rows.end() ? low : *next;
    // The levels are equal only past the last row, where `high` is `low`; a share of 0 then avoids
    // dividing by zero and plays that row as it is.
    const double share = high.level == low.level
                             ? 0.0
                             : static_cast<double>(level - low.level) / (high.level - low.level);
    LevelRecord record;
    record.level = level;
    record.enemyWeapon = low.weapon;
    record.enemyDelayMin = Between(low.delayMin, high.delayMin, share);
    record.enemyDelayMax = Between(low.delayMax, high.delayMax, share);
    // Both rows keep the wind-up within the shorter wait, and so does a straight line between
    // them; the minimum holds that against float rounding.
    record.enemyWindUp = std::min(Between(low.windUp, high.windUp, share), record.enemyDelayMin);
    record.enemyPush = Between(low.push, high.push, share);
    // Halves round away from zero: midway between 20 and 25 coins, 22.5 pays 23.
    record.coins = static_cast<int>(std::llround(low.coins + (high.coins - low.coins) * share));
    return record;
}

int LevelCoins(int level) {
    return LevelAt(level).coins;
}

}  // namespace Kelvarro::Content
