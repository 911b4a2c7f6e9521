/*
 * Reads the enemy's remaining wind-up each late frame and derives two measures: `_shown`, a rise
 * over `raiseSeconds` that turns the hand and sizes the mark, and `near`, which spans the whole
 * wind-up and colours it. Angles and scale start from those stored in Start.
 */
#include "battle/WindUpCue.h"

#include <algorithm>

#include "battle/Enemy.h"
#include "engine/GameObject.h"
#include "engine/render/MeshRenderer.h"

namespace Kelvarro {

void WindUpCue::Start() {
    if (hand) _handRest = hand->GetTransform().LocalEulerAngles();
    if (mark) {
        _markScale = mark->GetTransform().LocalScale();
        mark->SetActive(false);
    }
}

void WindUpCue::LateUpdate() {
    const Enemy* foe = enemy.Get();
    const std::optional<float> left = foe ? foe->Cue() : std::nullopt;
    if (!left) {
        _shown = 0;
    } else {
        // Measured on the enemy's own clock, so a paused enemy holds its wind-up where it is.
        const float into = std::max(foe->windUp - *left, 0.0f);
        // With `windUp` 0.6 and 0.54 left, 0.06 of 0.15 s gives 0.4; a zero `raiseSeconds` jumps
        // straight to 1.
        _shown = raiseSeconds > 0 ? std::min(into / raiseSeconds, 1.0f) : 1.0f;
    }
    if (engine::GameObject* h = hand.Get()) {
        // Starting from rest each frame keeps the turn from piling up.
        engine::Vector3 angles = _handRest;
        angles.x += handRaise * _shown;
        h->GetTransform().SetLocalEulerAngles(angles);
    }
    engine::GameObject* m = mark.Get();
    if (!m) return;
    m->SetActive(left.has_value());
    if (!left) return;
    const float near = foe->windUp > 0 ? 1 - std::clamp(*left / foe->windUp, 0.0f, 1.0f) : 1;
    m->GetTransform().SetLocalScale(_markScale * (0.6f + 0.4f * _shown));
    const engine::Color c{early.r + (late.r - early.r) * near, early.g + (late.g - early.g) * near,
                          early.b + (late.b - early.b) * near, 1};
    for (const auto& part : markParts)
        if (engine::MeshRenderer* r = part.Get()) r->color = c;
}

}  // namespace Kelvarro
