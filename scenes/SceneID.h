#pragma once

namespace Kelvarro {

// The game's screens; END counts them and stands for no scene at all.
enum class SceneID { GameManager = 0, Gameplay = 1, Settings = 2, Shop = 3, END = 4 };

// The manager's own notion: Single replaces the visible scenes once the new one is attached.
enum class SceneOpenType { Single = 0, Additive = 1 };

}  // namespace Kelvarro
