#pragma once
// The weapon records, read from assets/weapons.json: reach, cooldowns, combo timeout, the look
// built from primitives and the attack sets. Each battle scene builds its own templates (kept
// switched off under `templates`); the records are shared by both fighters.
#include <string>
#include <vector>

#include "battle/Weapon.h"

namespace engine {
class Transform;
}

namespace Kelvarro::Content {

// Throws std::runtime_error when the file is missing or malformed, naming what is wrong.
std::vector<WeaponPtr> BuildWeapons(engine::Transform& templates);
// Reads a weapons file from `path` instead (tests).
std::vector<WeaponPtr> BuildWeapons(engine::Transform& templates, const std::string& path);

}  // namespace Kelvarro::Content
