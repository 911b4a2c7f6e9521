/*
 * Makes the shared UI pieces by creating a child object, placing its rectangle and adding
 * components to it. The larger pieces rest on the smaller: PopupCard puts an Element inside a new
 * SafeArea, and Button puts a Label over its image. Callers get back the object or component, to
 * fill in or wire up further.
 */
#include "content/Widgets.h"

#include <algorithm>

#include "battle/Layers.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SafeArea.h"
#include "scenes/Popup.h"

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

namespace {

// Sets the UI layer outright, where Label copies its parent's and Element sets none.
engine::GameObject* UiNode(const char* name, engine::GameObject& parent) {
    engine::GameObject* go = engine::GameObject::Create(name, &parent.GetTransform());
    go->SetLayer(Layers::UI);
    return go;
}

// About how wide a bold label is, in units of its font size (DejaVu Sans Bold's capitals are
// wider than its small letters, its punctuation narrower).
float LabelEms(const std::string& text) {
    // "Wear" gives 0.78 + 3 * 0.64 = 2.7. Bytes are counted, not characters, so a two-byte UTF-8
    // sign adds 0.9.
    float ems = 0;
    for (unsigned char c : text)
        ems += c >= 'A' && c <= 'Z'   ? 0.78f
               : c >= 'a' && c <= 'z' ? 0.64f
               : c == ' '             ? 0.35f
                                      : 0.45f;
    return ems;
}

}  // namespace

// With anchor {0.5, 1} and `at` {0, -52}, the element's middle lies 52 units below the parent's
// top edge.
engine::GameObject* Element(const std::string& name, engine::GameObject& parent,
                            engine::Vector2 anchor, engine::Vector2 size, engine::Vector2 at) {
    engine::GameObject* go = engine::GameObject::Create(name, &parent.GetTransform());
    engine::ui::Place(*go).Anchored(anchor, size, at);
    return go;
}

// Each call adds another safe area under `root`, so it is meant for one call per popup.
engine::GameObject* PopupCard(engine::GameObject& root, Popup& popup, engine::Vector2 size) {
    engine::GameObject* card = Element("Card", *SafeArea(root), {0.5f, 0.5f}, size, {0, 0});
    auto* face = card->AddComponent<engine::Image>();
    face->sprite = "rounded";
    face->color = Paper;
    auto* popping = card->AddComponent<PopupPoppingAnimation>();
    popping->popup = &popup;
    // The link runs both ways: the animation knows its popup and the popup its animation.
    popup.animation = popping;
    return card;
}

engine::GameObject* SafeArea(engine::GameObject& canvas) {
    engine::GameObject* go = UiNode("SafeArea", canvas);
    engine::ui::Place(*go).Stretch();
    go->AddComponent<engine::SafeArea>();
    return go;
}

// For "Restore purchases" on 320 by 70, the height allows 29.4 but the width only 230.4 / 10.73,
// about 21.5, which wins. An empty label would divide by zero, so it is skipped; callers then add
// their own Label.
engine::Button* Button(const char* name, engine::GameObject& parent, const std::string& label,
                       engine::Vector2 anchor, engine::Vector2 size, engine::Vector2 position,
                       engine::Color color) {
    engine::GameObject* go = UiNode(name, parent);
    engine::ui::Place(*go).Anchored(anchor, size, position);
    go->AddComponent<engine::Image>()->color = color;
    auto* button = go->AddComponent<engine::Button>();
    // Sized to the button's height, and smaller where a long label would otherwise run to its
    // edges: it keeps about a seventh of the width free on either side.
    if (!label.empty())
        Label(*go, label, std::min(size.y * 0.42f, 0.72f * size.x / LabelEms(label)),
              engine::Color::White());
    return button;
}

}  // namespace Kelvarro::Content
