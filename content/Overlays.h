#pragma once
// The scene manager's full-screen layers, authored in the first scene: the popup shield, the
// loading overlay with its spinner, and the splash that covers the screen from start-up until
// the battle scene hides it.
namespace Kelvarro {
class SceneManager;
}

namespace Kelvarro::Content {

// Canvas sorting orders of the layers. Screens draw at Scenes; a popup that should show above
// the popup shield carries a canvas at Popups.
namespace SortingOrder {
inline constexpr int Scenes = 0;
inline constexpr int PopupShield = 10;
inline constexpr int Popups = 20;
inline constexpr int Loading = 30;
inline constexpr int Splash = 40;
}  // namespace SortingOrder

// Builds the three layers under the manager's object and sets its references to them. The
// splash starts active and opaque; the shield and the loading overlay start hidden.
void BuildOverlays(SceneManager& manager);

}  // namespace Kelvarro::Content
