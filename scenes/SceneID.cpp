/*
 * Maps screen identifiers to scene names through one table indexed by the enum's values; 0 and
 * values outside the table give INVALID_SCENE.
 */
#include "scenes/SceneID.h"

namespace Kelvarro {

const std::array<std::string, 4>& SceneNames::ScenesNameArray() {
    static const std::array<std::string, 4> names = {"GameManager", "Gameplay", "Settings", "Shop"};
    return names;
}

const std::string& SceneNames::GetSceneName(SceneID scene) {
    int index = static_cast<int>(scene);
    if (index < 1 || index >= static_cast<int>(ScenesNameArray().size())) return INVALID_SCENE;
    return ScenesNameArray()[index];
}

}  // namespace Kelvarro
