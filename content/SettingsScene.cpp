// The settings popup as a designer would lay it out: a card in the middle of the safe area that
// pops in over the popup shield, with a switch for sound effects, music and vibration, a button
// that asks the store again for what the player bought, and a close button. It is kept when
// closed and shown again as it was.
#include "content/Content.h"
#include "content/Overlays.h"
#include "content/Widgets.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "scenes/Popup.h"
#include "scenes/SettingsPopup.h"
#include "services/Purchases.h"

namespace Kelvarro::Content {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector2;

// One row: what the switch is for on the left, the switch on the right, well apart.
engine::Toggle* SwitchRow(GameObject& card, const char* name, const char* what, float y) {
    Label(*Element("Label", card, {0, 1}, {216, 56}, {148, y}), what, 28, Ink,
          engine::Text::Alignment::Left);
    // 66 points tall: at least 44 CSS pixels under a finger on a 360-point-wide phone.
    GameObject* go = Element(name, card, {1, 1}, {124, 66}, {-94, y});
    auto* track = go->AddComponent<engine::Image>();
    track->sprite = "circle";  // a pill on a wide element
    GameObject* knobObject = GameObject::Create("Knob", &go->GetTransform());
    engine::RectTransform& knob = engine::ui::Place(*knobObject).Anchored({1, 0.5f}, {56, 56});
    auto* knobImage = knobObject->AddComponent<engine::Image>();
    knobImage->sprite = "circle";
    knobImage->raycastTarget = false;
    auto* toggle = go->AddComponent<engine::Toggle>();
    toggle->track = track;
    toggle->knob = &knob;
    return toggle;
}

}  // namespace

void BuildSettingsScene() {
    GameObject* root = GameObject::Create("Settings");
    root->AddComponent<engine::Canvas>()->sortingOrder = SortingOrder::Popups;
    auto* popup = root->AddComponent<SettingsPopup>();
    popup->aliveAfterClose = true;

    GameObject* card = PopupCard(*root, *popup, {440, 560});

    Label(*Element("Title", *card, {0.5f, 1}, {400, 60}, {0, -52}), "Settings", 40, Ink);
    popup->sfxToggle = SwitchRow(*card, "sfxToggle", "Sound effects", -136);
    popup->musicToggle = SwitchRow(*card, "musicToggle", "Music", -222);
    popup->vibrationToggle = SwitchRow(*card, "vibrationToggle", "Vibration", -308);

    // Asks the store again for what the player bought; the answer is a short message.
    Button("restoreButton", *card, "Restore purchases", {0.5f, 1}, {320, 70}, {0, -400},
           Color(0.45f, 0.48f, 0.52f, 1))
        ->onClick.AddPersistentListener([] {
            if (Purchases* purchases = Purchases::Instance()) purchases->Restore();
        });

    // Its label keeps the size the card was laid out with, a shade under the button's own.
    popup->closeButton =
        Button("closeButton", *card, "", {0.5f, 0}, {220, 72}, {0, 62}, ButtonBlue);
    Label(popup->closeButton->GetGameObject(), "Close", 30, Color::White());
}

}  // namespace Kelvarro::Content
