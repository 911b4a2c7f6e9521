/*
 * Registers closures that report the scene manager's overlays and the store's sheet. The overlay
 * keys find the manager again on each read through Manager, then Layer builds the same small
 * object for each from one game object and one image. What is not there reads as null.
 */
#include "app/OverlayTraceKeys.h"

#include "app/Trace.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "scenes/LoadingShield.h"
#include "scenes/SceneManager.h"
#include "scenes/SceneShield.h"
#include "sdk/Services.h"
#include "sdk/store/StoreSimulator.h"

namespace Kelvarro {

namespace {

// Reads the scene manager without creating one: the trace only watches.
SceneManager* Manager() {
    // This comes before the search, so nothing is looked up in the world once shutdown has begun.
    if (SceneManager::ShuttingDown()) return nullptr;
    return engine::World::Current().FindObjectOfType<SceneManager>();
}

// Alphas rounded so that a line is printed for visible change, not for float noise.
double Rounded(float alpha) {
    // Adding a half before the cast cuts off the fraction rounds to the nearest thousandth: 0.1234
    // becomes 123.9, then 123, then 0.123.
    return static_cast<int>(alpha * 1000 + 0.5f) / 1000.0;
}

nlohmann::json Layer(const engine::GameObject* object, const engine::Image* image) {
    if (!object) return nullptr;
    return {{"active", object->ActiveInHierarchy()},
            {"alpha", image ? Rounded(image->color.a) : 0.0}};
}

}  // namespace

void AddOverlayTraceKeys() {
    Trace::AddKey("splash", [] {
        SceneManager* m = Manager();
        if (!m || !m->loadingScreen) return nlohmann::json();
        // The splash counts as active by the image's parent object, while its alpha comes from the
        // image itself; an image without a parent reads as null.
        engine::Transform* parent = m->loadingScreen->GetTransform().Parent();
        return Layer(parent ? &parent->GetGameObject() : nullptr, m->loadingScreen.Get());
    });
    Trace::AddKey("loadingOverlay", [] {
        SceneManager* m = Manager();
        if (!m || !m->loadingShield) return nlohmann::json();
        LoadingShield& shield = *m->loadingShield;
        nlohmann::json out = Layer(&shield.GetGameObject(), shield.image.Get());
        engine::Tween* spin = shield.Spin();
        out["spinning"] = spin && spin->IsPlaying();
        return out;
    });
    Trace::AddKey("popupShield", [] {
        SceneManager* m = Manager();
        if (!m || !m->popupShield) return nlohmann::json();
        return Layer(&m->popupShield->GetGameObject(), m->popupShield->image.Get());
    });
}

void AddStoreTraceKeys() {
    Trace::AddKey("store", [] {
        // The cast gives null for no store and for a store of another kind; both then count as
        // SheetMode::None.
        auto* store = dynamic_cast<sdk::StoreSimulator*>(sdk::Services::Get<sdk::Store>());
        switch (store ? store->Sheet().mode : sdk::SheetMode::None) {
            case sdk::SheetMode::Confirm:
                return nlohmann::json("confirm");
            case sdk::SheetMode::Owned:
                return nlohmann::json("owned");
            case sdk::SheetMode::None:
                break;
        }
        return nlohmann::json();
    });
}

}  // namespace Kelvarro
