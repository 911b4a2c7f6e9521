#pragma once
// Small pieces of authored UI that the game's screens share.
#include <string>

#include "engine/Math.h"
#include "engine/ui/Text.h"

namespace engine {
class GameObject;
}

namespace Kelvarro::Content {

// Bold text filling `parent`, on the parent's layer.
engine::Text* Label(engine::GameObject& parent, const std::string& text, float size,
                    engine::Color color,
                    engine::Text::Alignment alignment = engine::Text::Alignment::Center);

}  // namespace Kelvarro::Content
