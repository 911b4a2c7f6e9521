#pragma once
// The weapon records, read from assets/weapons.json: reach, cooldowns, combo timeout, the look
// built from primitives and the attack sets. Each battle scene builds its own templates (kept
// switched off under `templates`); the records are shared by both fighters.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "battle/Weapon.h"

namespace engine {
class Transform;
}

namespace Kelvarro::Content {

// Far more than any weapons file needs.
constexpr size_t MaxWeaponsFileBytes = 1 << 20;

// The weapons file the game reads: weapons.json in the assets folder.
std::string WeaponsPath();
// Reads and checks the file once (later builds use what was read). Nothing when every record
// can work, else one line naming the file, the record and the field.
std::optional<std::string> CheckWeapons(const std::string& path);
// The records' names, in the file's order (the fighters' weapon indices). Throws as BuildWeapons.
std::vector<std::string> WeaponNames(const std::string& path);

// Throws std::runtime_error with the line of CheckWeapons when the file is missing, malformed or
// holds a record that cannot work.
std::vector<WeaponPtr> BuildWeapons(engine::Transform& templates);
// Reads a weapons file from `path` instead (tests).
std::vector<WeaponPtr> BuildWeapons(engine::Transform& templates, const std::string& path);

}  // namespace Kelvarro::Content
