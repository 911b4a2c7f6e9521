#pragma once
// The battle scene's layer numbers and their one-bit masks. Number 3 is unused.
namespace Kelvarro {

class Layers {
  public:
    static constexpr int Default = 0;
    static constexpr int TransparentFX = 1;
    static constexpr int Ignore_Raycast = 2;
    static constexpr int Water = 4;
    static constexpr int UI = 5;
    static constexpr int DrawTheme = 6;  // the drawing area
    static constexpr int WarTheme = 7;   // the arena
    static constexpr int Shape = 8;      // the drawn shape

    static constexpr int DefaultMask = 1 << Default;
    static constexpr int TransparentFXMask = 1 << TransparentFX;
    static constexpr int Ignore_RaycastMask = 1 << Ignore_Raycast;
    static constexpr int WaterMask = 1 << Water;
    static constexpr int UIMask = 1 << UI;
    static constexpr int DrawThemeMask = 1 << DrawTheme;
    static constexpr int WarThemeMask = 1 << WarTheme;
    static constexpr int ShapeMask = 1 << Shape;
};

}  // namespace Kelvarro
