// Copies of UI components for Instantiate, and the small behaviours they carry.
#include "engine/ErrorBoundary.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiSystem.h"

namespace engine {

RectTransform& RectTransform::Stretch(float inset) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    offsetMin = {inset, inset};
    offsetMax = {-inset, -inset};
    return *this;
}

RectTransform& RectTransform::Anchored(Vector2 anchor, Vector2 size, Vector2 position) {
    anchorMin = anchorMax = anchor;
    offsetMin = {position.x - pivot.x * size.x, position.y - pivot.y * size.y};
    offsetMax = {position.x + (1 - pivot.x) * size.x, position.y + (1 - pivot.y) * size.y};
    return *this;
}

std::unique_ptr<Component> RectTransform::Clone() const {
    return std::make_unique<RectTransform>(*this);
}

RectTransform& ui::Place(GameObject& object) {
    if (auto* rect = object.GetComponent<RectTransform>()) return *rect;
    return *object.AddComponent<RectTransform>();
}

namespace {
template <class T>
void CopyGraphic(const T& from, T& to) {
    to.color = from.color;
    to.raycastTarget = from.raycastTarget;
    to.dimsWithButton = from.dimsWithButton;
}

void CopyButton(const Button& from, Button& to) {
    to.interactable = from.interactable;
    to.onClick = from.onClick;  // authored listeners only
}
}  // namespace

std::unique_ptr<Component> Image::Clone() const {
    auto copy = std::make_unique<Image>();
    CopyGraphic(*this, *copy);
    copy->sprite = sprite;
    copy->type = type;
    copy->fillMethod = fillMethod;
    copy->fillOrigin = fillOrigin;
    copy->fillClockwise = fillClockwise;
    copy->fillAmount = fillAmount;
    return copy;
}

std::unique_ptr<Component> Text::Clone() const {
    auto copy = std::make_unique<Text>();
    CopyGraphic(*this, *copy);
    copy->text = text;
    copy->fontSize = fontSize;
    copy->alignment = alignment;
    copy->bold = bold;
    return copy;
}

bool Button::TakesPresses() const {
    return interactable && IsActiveAndEnabled() && !IsDestroyPending();
}

void Button::Click() {
    if (!TakesPresses()) return;
    // A listener that throws ends this click; the button takes the next one as usual.
    ErrorBoundary::Guard(this, Callback::Click, [this] { onClick.Invoke(); });
}

void Button::Awake() {
    UiSystem::Of(World::Current());
}

std::unique_ptr<Component> Button::Clone() const {
    auto copy = std::make_unique<Button>();
    CopyButton(*this, *copy);
    return copy;
}

void Toggle::SetIsOn(bool value) {
    bool changed = value != isOn;
    SetIsOnWithoutNotify(value);
    if (!changed) return;
    auto listeners = _listeners;  // a listener may add another
    for (auto& l : listeners)
        if (l) l(isOn);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    isOn = value;
    Show();
}

void Toggle::Show() {
    if (Image* image = track.Get()) image->color = isOn ? onColor : offColor;
    RectTransform* k = knob.Get();
    if (!k) return;
    // The knob keeps its size and moves to the end of the track that says the state.
    Vector2 size = k->offsetMax - k->offsetMin;
    float end = isOn ? 1.0f : 0.0f;
    k->SetPivot({end, 0.5f}).Anchored({end, 0.5f}, size, {isOn ? -knobInset : knobInset, 0});
}

void Toggle::Click() {
    if (!TakesPresses()) return;
    // As a button's: a listener that throws ends this click, and the switch takes the next.
    ErrorBoundary::Guard(this, Callback::Click, [this] {
        SetIsOn(!isOn);
        onClick.Invoke();
    });
}

void Toggle::Awake() {
    Button::Awake();
    Show();
}

std::unique_ptr<Component> Toggle::Clone() const {
    auto copy = std::make_unique<Toggle>();
    CopyButton(*this, *copy);
    copy->isOn = isOn;
    copy->onColor = onColor;
    copy->offColor = offColor;
    copy->knobInset = knobInset;
    return copy;  // references and listeners belong to the scene that sets them
}

void Canvas::Awake() {
    UiSystem::Of(World::Current());
}

std::unique_ptr<Component> Canvas::Clone() const {
    auto copy = std::make_unique<Canvas>();
    copy->sortingOrder = sortingOrder;
    copy->overrideSorting = overrideSorting;
    copy->referenceResolution = referenceResolution;
    return copy;
}

}  // namespace engine
