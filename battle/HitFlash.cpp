#include "battle/HitFlash.h"

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/render/MeshRenderer.h"

namespace Kelvarro {

void HitFlash::Flash() {
    _left = duration;
    if (IsFlashing()) return;
    for (engine::MeshRenderer* renderer :
         GetGameObject().GetComponentsInChildren<engine::MeshRenderer>()) {
        const engine::Color own = renderer->color;
        _lit.push_back({renderer, own, renderer->lit});
        renderer->color = {engine::Mathf::Lerp(own.r, color.r, strength),
                           engine::Mathf::Lerp(own.g, color.g, strength),
                           engine::Mathf::Lerp(own.b, color.b, strength), own.a};
        // Shading would turn the flash grey on the side away from the light.
        renderer->lit = false;
    }
}

void HitFlash::Update() {
    if (!IsFlashing()) return;
    _left -= engine::Time::DeltaTime();
    if (_left <= 0) Restore();
}

void HitFlash::OnDisable() {
    Restore();
}

void HitFlash::Restore() {
    // A shape that left the body meanwhile (a weapon thrown) gets its look back all the same.
    for (const Lit& lit : _lit) {
        if (engine::MeshRenderer* renderer = lit.renderer.Get()) {
            renderer->color = lit.own;
            renderer->lit = lit.ownLit;
        }
    }
    _lit.clear();
    _left = 0;
}

}  // namespace Kelvarro
