#pragma once
// A visible UI element: an image or a text, drawn with a colour whose alpha fades.
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Graphic : public Component {
  public:
    Color color = Color::White();
    // Whether the element catches the pointer (and so hides what lies under it).
    bool raycastTarget = true;
    // Whether it is drawn dimmed with a button that takes no presses; a label that says why
    // the button takes none keeps its own colour, so that it stays readable.
    bool dimsWithButton = true;

    float Alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }
};

}  // namespace engine
