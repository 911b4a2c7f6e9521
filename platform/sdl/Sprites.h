#pragma once
// The pictures a UI image can name in `sprite`. The game ships no image files: shapes are drawn
// by the UI shader and icons are painted once, on first use, into small textures.
//
//   ""                plain rectangle          "rounded", "panel"  rounded rectangle
//   "circle"          disc                     "button"            a raised, rounded button
//   "icon/refresh"    circular arrow           "icon/erase"        eraser
//   "icon/settings"   gear                     "icon/fight"        crossed swords
//   "icon/attack"     sword                    "icon/throw"        axe in flight
//   "icon/hint"       light bulb               "icon/ink"          ink drop
//   "icon/next"       arrow to the right       "icon/replay"       arrow turning back
//   "icon/star"       star                     "spinner"           a ring with a gap
//   "splash"          the title card: the image's colour with the game's name on it
//
// A name it does not know draws as a plain rectangle in the image's colour.
#include <map>
#include <memory>
#include <string>

#include "platform/sdl/GlResources.h"

namespace platform::sdl {

enum class SpriteShape { Plain, Rounded, Circle, Button, Icon, Splash };

struct SpriteLook {
    SpriteShape shape = SpriteShape::Plain;
    const Texture* icon = nullptr;  // white on clear, tinted by the image's colour
};

class Sprites {
  public:
    SpriteLook Look(const std::string& name);
    void Forget() { _icons.clear(); }

    // The icon's pixels, RGBA rows from the top, `size` square; empty for an unknown name.
    static std::vector<uint8_t> PaintIcon(const std::string& name, int size);

  private:
    std::map<std::string, std::unique_ptr<Texture>> _icons;
};

}  // namespace platform::sdl
