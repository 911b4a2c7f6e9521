// The store's sheet as the phone draws it: the game dimmed, and a sheet risen from the bottom
// edge with the seller, what is bought, its price and two buttons inside the safe area. It is
// drawn by the UI at an order above everything the game shows, from a canvas on the store's
// receiver object, so that it keeps the size rules and the safe area of every other control.
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "sdk/store/StoreSimulator.h"

namespace sdk {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector2;

// Above the game's own layers, the splash's included: the phone's sheet is the phone's.
constexpr int SheetOrder = 1000;
constexpr float SheetHeight = 340;
const Color Ink{0.12f, 0.12f, 0.2f, 1};
const Color Quiet{0.38f, 0.39f, 0.47f, 1};

GameObject* Node(const char* name, GameObject& parent) {
    return GameObject::Create(name, &parent.GetTransform());
}

engine::Text* Line(GameObject& parent, const char* name, Vector2 anchor, Vector2 size, Vector2 at,
                   float fontSize, Color color, bool bold,
                   engine::Text::Alignment alignment = engine::Text::Alignment::Left) {
    GameObject* go = Node(name, parent);
    engine::ui::Place(*go).Anchored(anchor, size, at);
    auto* text = go->AddComponent<engine::Text>();
    text->fontSize = fontSize;
    text->color = color;
    text->bold = bold;
    text->alignment = alignment;
    return text;
}

engine::Button* SheetButton(GameObject& parent, const char* name, Vector2 at, Color color,
                            engine::Text** label) {
    GameObject* go = Node(name, parent);
    engine::ui::Place(*go).Anchored({0.5f, 0}, {230, 80}, at);
    go->AddComponent<engine::Image>()->color = color;
    auto* button = go->AddComponent<engine::Button>();
    GameObject* labelNode = Node("Text", *go);
    engine::ui::Place(*labelNode).Stretch();
    auto* text = labelNode->AddComponent<engine::Text>();
    text->fontSize = 30;
    text->bold = true;
    text->color = Color::White();
    *label = text;
    return button;
}

}  // namespace

void StoreEventsReceiver::BuildSheet() {
    GameObject* root = Node("StoreSheet", GetGameObject());
    root->AddComponent<engine::Canvas>()->sortingOrder = SheetOrder;
    // The game behind, dimmed; it catches every press that misses the sheet's buttons.
    root->AddComponent<engine::Image>()->color = Color(0, 0, 0, 0.55f);

    GameObject* safe = Node("SafeArea", *root);
    engine::ui::Place(*safe).Stretch();
    safe->AddComponent<engine::SafeArea>();
    // Across the whole width, at the bottom of the safe area.
    GameObject* sheet = Node("Sheet", *safe);
    engine::RectTransform& place = engine::ui::Place(*sheet);
    place.anchorMin = {0, 0};
    place.anchorMax = {1, 0};
    place.offsetMin = {0, 0};
    place.offsetMax = {0, SheetHeight};
    auto* face = sheet->AddComponent<engine::Image>();
    face->sprite = "rounded";
    face->color = Color(0.97f, 0.97f, 0.99f, 1);
    // Down to the screen's bottom edge, under a gesture bar or a banner too.
    GameObject* skirt = Node("Skirt", *sheet);
    engine::RectTransform& below = engine::ui::Place(*skirt);
    below.anchorMin = {0, 0};
    below.anchorMax = {1, 0};
    below.offsetMin = {0, -400};
    below.offsetMax = {0, 40};  // over the face's rounded bottom corners
    auto* skirtFace = skirt->AddComponent<engine::Image>();
    skirtFace->color = face->color;
    skirtFace->raycastTarget = false;
    GameObject* handle = Node("Handle", *sheet);
    engine::ui::Place(*handle).Anchored({0.5f, 1}, {64, 8}, {0, -18});
    auto* grip = handle->AddComponent<engine::Image>();
    grip->sprite = "rounded";
    grip->color = Color(0.75f, 0.76f, 0.8f, 1);

    _seller = Line(*sheet, "Seller", {0, 1}, {300, 30}, {190, -56}, 22, Quiet, false);
    _title = Line(*sheet, "Title", {0, 1}, {280, 48}, {180, -104}, 36, Ink, true);
    _price = Line(*sheet, "Price", {1, 1}, {160, 48}, {-120, -104}, 34, Ink, true,
                  engine::Text::Alignment::Right);
    _what = Line(*sheet, "What", {0, 1}, {480, 30}, {280, -152}, 22, Quiet, false);
    _note = Line(*sheet, "Note", {0, 1}, {480, 30}, {280, -190}, 20, Quiet, false);

    engine::Text* label = nullptr;
    _cancel = SheetButton(*sheet, "storeCancel", {-130, 80}, Color(0.5f, 0.52f, 0.58f, 1), &label);
    label->text = "Cancel";
    _confirm = SheetButton(*sheet, "storeConfirm", {130, 80}, Color(0.16f, 0.52f, 0.3f, 1), &label);
    _confirmLabel = label;
    _sheet = root;
    root->SetActive(false);
}

void StoreEventsReceiver::ShowSheet() {
    if (!_store) return;
    const PurchaseSheetView view = _store->Sheet();
    if (!_sheet) {
        if (!view.Shown()) return;
        BuildSheet();
    }
    GameObject* sheet = _sheet.Get();
    if (sheet->ActiveSelf() != view.Shown()) sheet->SetActive(view.Shown());
    if (!view.Shown()) return;
    const bool owned = view.mode == SheetMode::Owned;
    _seller->text = "Kelvarro";
    _title->text = view.title;
    _price->text = owned ? "" : view.price;
    _what->text = owned ? "Already owned" : "One-time purchase";
    _note->text =
        owned ? "You bought this before. Nothing was charged." : "Charged to your store account";
    _confirmLabel->text = owned ? "OK" : "Buy";
    // What the player owns has one answer: the button in the middle.
    _confirm->GetGameObject().GetComponent<engine::RectTransform>()->Anchored(
        {0.5f, 0}, {230, 80}, {owned ? 0.0f : 130.0f, 80});
    _cancel->GetGameObject().SetActive(!owned);
}

bool StoreEventsReceiver::Claim(const engine::InputEvent& e) {
    using Kind = engine::InputEvent::Kind;
    if (!_store || !_store->Pending()) return false;
    switch (e.kind) {
        case Kind::PointerDown: {
            // The sheet answers as the press lands, as the phone's does.
            engine::Graphic* hit = engine::UiSystem::Of(*_world).Raycast(*_world, e.position);
            for (engine::Transform* node = hit ? &hit->GetTransform() : nullptr; node;
                 node = node->Parent()) {
                const GameObject* go = &node->GetGameObject();
                if (_confirm && go == &_confirm->GetGameObject()) {
                    _store->Confirm();
                    break;
                }
                if (_cancel && go == &_cancel->GetGameObject()) {
                    _store->Cancel();
                    break;
                }
            }
            return true;
        }
        case Kind::TouchDown:
            return true;  // the finger's press is the pointer's, which acts
        case Kind::KeyDown:
            if (e.key == engine::KeyCode::Escape) _store->Cancel();
            return true;
        default:
            return false;  // moves and releases follow their press
    }
}

void StoreEventsReceiver::Awake() {
    _world = &engine::World::Current();
    engine::Ref<StoreEventsReceiver> self(this);
    _world->GetInput().sheet = [self](const engine::InputEvent& e) {
        StoreEventsReceiver* receiver = self.Get();
        return receiver && receiver->Claim(e);
    };
}

void StoreEventsReceiver::OnDestroy() {
    if (_world) _world->GetInput().sheet = nullptr;
}

void StoreEventsReceiver::Update() {
    if (_store) _store->DispatchPending();
}

}  // namespace sdk
