/*
 * Polls the profile's selected skin once a frame and repaints the warrior's shapes and hats only
 * when that selection differs from the one remembered in _worn.
 */
#include "battle/SkinWearer.h"

#include "battle/HitFlash.h"
#include "data/Profile.h"
#include "data/SkinCatalogue.h"
#include "engine/GameObject.h"
#include "engine/render/MeshRenderer.h"

namespace Kelvarro {

namespace {
void Paint(const SkinWearer::Parts& parts, engine::Color color) {
    for (const auto& part : parts)
        if (engine::MeshRenderer* renderer = part.Get()) renderer->color = color;
}

void ShowIf(const engine::Ref<engine::GameObject>& hat, bool shown) {
    if (engine::GameObject* go = hat.Get()) go->SetActive(shown);
}
}  // namespace

// Leaves _worn alone, so a look put on by a direct call stays until LateUpdate sees a different
// selection.
void SkinWearer::Wear(const SkinLook& look) {
    Paint(body, look.body);
    Paint(collar, look.Collar());
    Paint(cap, look.cap);
    Paint(visor, look.Visor());
    Paint(trousers, look.trousers);
    // At most one hat shows; any other value of look.hat hides all three.
    ShowIf(topHat, look.hat == Hat::Top);
    ShowIf(helmet, look.hat == Hat::Helmet);
    ShowIf(crown, look.hat == Hat::Crown);
    for (const auto* hat : {&topHat, &helmet, &crown})
        if (engine::GameObject* go = hat->Get())
            for (engine::MeshRenderer* r : go->GetComponentsInChildren<engine::MeshRenderer>(true))
                r->color = look.hatColor;
}

void SkinWearer::LateUpdate() {
    // The flash keeps the colours it found and puts them back when it ends.
    if (HitFlash* f = flash.Get(); f && f->IsFlashing()) return;
    Profile* profile = Profile::Instance();
    const std::string selected = profile ? profile->CurrentSkin() : std::string();
    // _worn holds no value before the first pass, so that pass dresses the warrior even when the
    // selection is empty.
    if (_worn && *_worn == selected) return;
    _worn = selected;
    Wear(SkinCatalogue::Shared().LookOf(selected));
}

}  // namespace Kelvarro
