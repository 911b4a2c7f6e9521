#pragma once
// Small pieces of authored UI that the game's screens share.
#include <string>

#include "engine/Math.h"
#include "engine/ui/Text.h"

namespace engine {
class Button;
class GameObject;
}  // namespace engine

namespace Kelvarro {
class Popup;
}

namespace Kelvarro::Content {

// The screens' palette: cards and paper, the ink written on them, the blue of a calm button.
constexpr engine::Color Paper{0.97f, 0.95f, 0.89f, 1};
constexpr engine::Color Ink{0.13f, 0.12f, 0.2f, 1};
constexpr engine::Color ButtonBlue{0.2f, 0.5f, 0.85f, 1};

// Bold text filling `parent`, on the parent's layer.
engine::Text* Label(engine::GameObject& parent, const std::string& text, float size,
                    engine::Color color,
                    engine::Text::Alignment alignment = engine::Text::Alignment::Center);

// The part of a full-screen canvas that controls may use; they hang under it.
engine::GameObject* SafeArea(engine::GameObject& canvas);

// A UI element under `parent`: its anchor, its size, and its middle's place from the anchor.
engine::GameObject* Element(const std::string& name, engine::GameObject& parent,
                            engine::Vector2 anchor, engine::Vector2 size, engine::Vector2 at);

// A popup's card on its root (a canvas at the popups' order): rounded paper of `size` in the
// middle of the safe area, popping in and out as the popup's animation.
engine::GameObject* PopupCard(engine::GameObject& root, Popup& popup, engine::Vector2 size);

// A rounded coloured button under `parent`, its object bearing the field's name, with a label
// sized to its height unless `label` is empty.
engine::Button* Button(const char* name, engine::GameObject& parent, const std::string& label,
                       engine::Vector2 anchor, engine::Vector2 size, engine::Vector2 position,
                       engine::Color color);

}  // namespace Kelvarro::Content
