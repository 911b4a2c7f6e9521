#pragma once
// A line or block of UI text, drawn inside the element's rectangle.
#include <memory>
#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

class Text : public Graphic {
  public:
    enum class Alignment { Left, Center, Right };

    std::string text;
    float fontSize = 32;  // canvas units
    Alignment alignment = Alignment::Center;
    bool bold = false;

    Text() { raycastTarget = false; }  // labels let clicks through to their button
    std::unique_ptr<Component> Clone() const override;
};

}  // namespace engine
