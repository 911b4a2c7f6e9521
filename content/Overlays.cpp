#include "content/Overlays.h"

#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "scenes/SceneManager.h"
#include "scenes/SceneShield.h"

namespace Kelvarro::Content {

namespace {

engine::GameObject* Layer(const char* name, engine::Transform& parent, int sortingOrder) {
    engine::GameObject* go = engine::GameObject::Create(name, &parent);
    go->AddComponent<engine::Canvas>()->sortingOrder = sortingOrder;
    return go;
}

}  // namespace

void BuildOverlays(SceneManager& manager) {
    engine::Transform& parent = manager.GetTransform();

    // The popup shield: dims whatever lies behind the popups, and catches the presses meant for it.
    engine::GameObject* shieldObject = Layer("PopupShield", parent, SortingOrder::PopupShield);
    auto* shieldImage = shieldObject->AddComponent<engine::Image>();
    shieldImage->color = engine::Color(0, 0, 0, 0);
    auto* shield = shieldObject->AddComponent<SceneShield>();
    shield->image = shieldImage;
    shieldObject->SetActive(false);

    // The loading overlay: its own dimming image and a spinner in the middle of the screen.
    engine::GameObject* loadingObject = Layer("LoadingShield", parent, SortingOrder::Loading);
    auto* loadingImage = loadingObject->AddComponent<engine::Image>();
    loadingImage->color = engine::Color(0, 0, 0, 0);
    engine::GameObject* iconObject =
        engine::GameObject::Create("Icon", &loadingObject->GetTransform());
    engine::ui::Place(*iconObject).Anchored({0.5f, 0.5f}, {96, 96});
    auto* icon = iconObject->AddComponent<engine::Image>();
    icon->sprite = "spinner";
    icon->color = engine::Color(1, 1, 1, 0);
    icon->raycastTarget = false;
    auto* loading = loadingObject->AddComponent<LoadingShield>();
    loading->image = loadingImage;
    loading->icon = icon;
    loadingObject->SetActive(false);

    // The splash: the parent object of the splash image, shown from start-up.
    engine::GameObject* splash = Layer("Splash", parent, SortingOrder::Splash);
    engine::GameObject* splashImageObject =
        engine::GameObject::Create("LoadingScreen", &splash->GetTransform());
    auto* splashImage = splashImageObject->AddComponent<engine::Image>();
    splashImage->sprite = "splash";
    splashImage->color = engine::Color(0.09f, 0.10f, 0.16f, 1);

    manager.loadingScreen = splashImage;
    manager.popupShield = shield;
    manager.loadingShield = loading;
}

}  // namespace Kelvarro::Content
