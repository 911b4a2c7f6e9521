#pragma once
// A UI image: a sprite by name (empty draws a plain rectangle) tinted by its colour. A filled
// image shows only `fillAmount` of itself, cut along `fillMethod` from `fillOrigin`.
#include <memory>
#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

class Image : public Graphic {
  public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom, 1 right,
    // 2 top, 3 left.
    using FillOrigin = int;

    std::string sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    FillOrigin fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1;  // 0..1, for filled images

    std::unique_ptr<Component> Clone() const override;
};

}  // namespace engine
