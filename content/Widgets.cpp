#include "content/Widgets.h"

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace Kelvarro::Content {

engine::Text* Label(engine::GameObject& parent, const std::string& text, float size,
                    engine::Color color, engine::Text::Alignment alignment) {
    engine::GameObject* go = engine::GameObject::Create("Text", &parent.GetTransform());
    go->SetLayer(parent.Layer());
    engine::ui::Place(*go).Stretch();
    auto* label = go->AddComponent<engine::Text>();
    label->text = text;
    label->fontSize = size;
    label->color = color;
    label->bold = true;
    label->alignment = alignment;
    return label;
}

}  // namespace Kelvarro::Content
