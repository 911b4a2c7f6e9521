#pragma once
// The game's screens by identifier, and the names their scenes are registered under.
#include <array>
#include <string>

namespace Kelvarro {

// The game's screens; END counts them and stands for no scene at all.
enum class SceneID { GameManager = 0, Gameplay = 1, Settings = 2, Shop = 3, END = 4 };

// The manager's own notion: Single replaces the visible scenes once the new one is attached.
enum class SceneOpenType { Single = 0, Additive = 1 };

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
