#pragma once
#include <array>
#include <string>

#include "scenes/SceneID.h"

namespace Kelvarro {

struct SceneNames {
    static inline const std::string INVALID_SCENE = "InvalidScene";
    static const std::array<std::string, 4>& ScenesNameArray();
    // Only identifiers from 1 up have a loadable name: the first scene is never loaded by the
    // manager.
    static const std::string& GetSceneName(SceneID scene);
};

struct ExtentionHelpers {
    static const std::string& GetName(SceneID scene) { return SceneNames::GetSceneName(scene); }
};

}  // namespace Kelvarro
