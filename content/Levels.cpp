#include "content/Levels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/AssetCache.h"

namespace Kelvarro::Content {

namespace {

using nlohmann::json;

// A band that keeps adding coins level after level stops here rather than overflowing.
constexpr int64_t MostCoins = 1000000;

[[noreturn]] void Refuse(const std::string& path, const std::string& where,
                         const std::string& why) {
    throw engine::AssetRefused("levels: " + path + ": " + where + ": " + why);
}

float Seconds(const json& v, const std::string& path, const std::string& band) {
    if (!v.is_number()) Refuse(path, band, "'enemyDelay' must be two numbers of seconds");
    const float f = static_cast<float>(v.get<double>());
    if (!std::isfinite(f) || !(f > 0) || f > 3600)
        Refuse(path, band,
               "'enemyDelay' must be above 0 and at most 3600 s (it is " + v.dump() + ")");
    return f;
}

int64_t Whole(const json& b, const char* key, int64_t low, int64_t high, int64_t fallback,
              const std::string& path, const std::string& band) {
    if (!b.contains(key)) return fallback;
    const json& v = b.at(key);
    if (!v.is_number_integer() || v.get<int64_t>() < low || v.get<int64_t>() > high)
        Refuse(path, band,
               std::string("'") + key + "' must be a whole number from " + std::to_string(low) +
                   " to " + std::to_string(high) + " (it is " + v.dump() + ")");
    return v.get<int64_t>();
}

struct Band {
    int from = 1;
    std::string weapon;
    float delayMin = 3, delayMax = 3;
    int coins = 20, coinsPerLevel = 0;
};

struct Table {
    std::vector<Band> bands;  // by `from`, rising, the first from level 1
};

Table Parse(const json& doc, const std::string& path) {
    if (!doc.is_object() || !doc.contains("bands") || !doc["bands"].is_array())
        throw engine::AssetRefused("levels: " + path + " holds no list of bands");
    if (doc["bands"].empty()) throw engine::AssetRefused("levels: " + path + " lists no band");
    Table table;
    for (size_t i = 0; i < doc["bands"].size(); ++i) {
        const json& b = doc["bands"][i];
        std::string where = "band " + std::to_string(i + 1);
        if (!b.is_object()) Refuse(path, where, "must be an object");
        Band band;
        band.from = static_cast<int>(Whole(b, "from", 1, 1000000, -1, path, where));
        if (band.from < 0) Refuse(path, where, "'from' (its first level) is missing");
        where += " (from level " + std::to_string(band.from) + ")";
        if (i == 0 && band.from != 1) Refuse(path, where, "the first band must start at level 1");
        if (i > 0 && band.from <= table.bands.back().from)
            Refuse(path, where, "'from' must be above the previous band's");
        if (!b.contains("enemyWeapon") || !b["enemyWeapon"].is_string() ||
            b["enemyWeapon"].get<std::string>().empty())
            Refuse(path, where, "'enemyWeapon' must name a weapon");
        band.weapon = b["enemyWeapon"].get<std::string>();
        const json delay = b.value("enemyDelay", json());
        if (!delay.is_array() || delay.size() != 2)
            Refuse(path, where, "'enemyDelay' must be two numbers of seconds");
        band.delayMin = Seconds(delay[0], path, where);
        band.delayMax = Seconds(delay[1], path, where);
        if (band.delayMax < band.delayMin)
            Refuse(path, where, "'enemyDelay' must run from the shorter wait to the longer");
        band.coins = static_cast<int>(Whole(b, "coins", 0, MostCoins, -1, path, where));
        if (band.coins < 0) Refuse(path, where, "'coins' (what a win pays) is missing");
        band.coinsPerLevel =
            static_cast<int>(Whole(b, "coinsPerLevel", 0, MostCoins, 0, path, where));
        table.bands.push_back(std::move(band));
    }
    return table;
}

const Table& LoadFile(const std::string& path) {
    static engine::AssetCache<Table> tables(
        "levels", MaxLevelsFileBytes,
        [](const engine::AssetFile& file) { return Parse(file.Json(), file.Path()); });
    return tables.Get(path);
}

}  // namespace

std::string LevelsPath() {
    return engine::Application::AssetsPath() + "/levels.json";
}

std::optional<std::string> CheckLevels(const std::string& path,
                                       const std::vector<std::string>& weapons) {
    try {
        const Table& table = LoadFile(path);
        for (size_t i = 0; i < table.bands.size(); ++i) {
            const Band& band = table.bands[i];
            if (std::find(weapons.begin(), weapons.end(), band.weapon) == weapons.end())
                return "levels: " + path + ": band " + std::to_string(i + 1) + " (from level " +
                       std::to_string(band.from) + "): 'enemyWeapon' names no weapon of " +
                       "weapons.json (\"" + band.weapon + "\")";
        }
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

LevelRecord LevelAt(int level) {
    return LevelAt(level, LevelsPath());
}

LevelRecord LevelAt(int level, const std::string& path) {
    const Table& table = LoadFile(path);
    level = std::max(level, 1);
    // The last band whose first level is at or below this one.
    const auto next = std::upper_bound(table.bands.begin(), table.bands.end(), level,
                                       [](int l, const Band& b) { return l < b.from; });
    const Band& band = *(next - 1);
    LevelRecord record;
    record.level = level;
    record.enemyWeapon = band.weapon;
    record.enemyDelayMin = band.delayMin;
    record.enemyDelayMax = band.delayMax;
    const int64_t coins =
        band.coins + static_cast<int64_t>(band.coinsPerLevel) * (level - band.from);
    record.coins = static_cast<int>(std::min(coins, MostCoins));
    return record;
}

int LevelCoins(int level) {
    return LevelAt(level).coins;
}

}  // namespace Kelvarro::Content
