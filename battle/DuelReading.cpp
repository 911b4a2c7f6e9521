/*
 * Turns the duel's state into things seen in the arena, reading it without changing it. WindUpCue
 * and ReachMarker ask again on each LateUpdate(), of the enemy's Cue() and of the player's
 * RangeAttack(), and set pose, colour and place from the answer. StrokeEmblem instead does its
 * work once, in Start(), so the strokes must already lie under the battle's drawRegion by then.
 */
#include "battle/DuelReading.h"

#include <algorithm>
#include <optional>

#include "battle/Enemy.h"
#include "battle/Gameplay.h"
#include "battle/Player.h"
#include "engine/GameObject.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"

namespace Kelvarro {

// The rest pose is taken once, before any winding up. LateUpdate() works from these stored values,
// so turns and scales do not add up from frame to frame.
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
        // With windUp 0.5, raiseSeconds 0.15 and 0.4 s left, 0.1 s has passed and this gives about
        // 0.67, which turns the hand by -80 of its -120 degrees. A raiseSeconds of 0 means fully
        // raised at once.
        _shown = raiseSeconds > 0 ? std::min(into / raiseSeconds, 1.0f) : 1.0f;
    }
    if (engine::GameObject* h = hand.Get()) {
        engine::Vector3 angles = _handRest;
        angles.x += handRaise * _shown;
        h->GetTransform().SetLocalEulerAngles(angles);
    }
    engine::GameObject* m = mark.Get();
    if (!m) return;
    m->SetActive(left.has_value());
    // Without an enemy `left` is empty too, so past this return `foe` can be dereferenced.
    if (!left) return;
    const float near = foe->windUp > 0 ? 1 - std::clamp(*left / foe->windUp, 0.0f, 1.0f) : 1;
    m->GetTransform().SetLocalScale(_markScale * (0.6f + 0.4f * _shown));
    const engine::Color c{engine::Mathf::Lerp(early.r, late.r, near),
                          engine::Mathf::Lerp(early.g, late.g, near),
                          engine::Mathf::Lerp(early.b, late.b, near), 1};
    for (const auto& part : markParts)
        if (engine::MeshRenderer* r = part.Get()) r->color = c;
}

void ReachMarker::LateUpdate() {
    engine::GameObject* shown = strip.Get();
    if (!shown) return;
    const Gameplay* gameplay = Gameplay::Instance();
    const Player* hero = player.Get();
    // A missing player or fighter counts as reach 0, which hides the strip below.
    const float reach = hero && hero->fighter ? hero->RangeAttack() : 0;
    const bool on = gameplay && gameplay->IsReadyForWar() && hero && !hero->IsDead() && reach > 0;
    shown->SetActive(on);
    if (!on) return;
    const engine::Vector3 at = hero->GetTransform().Position();
    shown->GetTransform().SetPosition({at.x + hero->TowardOpponent() * reach, height, at.z});
}

void StrokeEmblem::Start() {
    const Gameplay* gameplay = Gameplay::Instance();
    engine::GameObject* area = gameplay ? gameplay->drawRegion.Get() : nullptr;
    if (!area) return;
    // The strokes wait hidden with the drawing area once the duel has begun. The part of a
    // stroke that started in the band above or below the sheet is held at its edge, as the
    // captured picture holds only the sheet.
    const float halfWidth = Gameplay::AreaHalfWidth, halfHeight = Gameplay::DrawHalfHeight;
    for (engine::LineRenderer* stroke : area->GetComponentsInChildren<engine::LineRenderer>(true)) {
        std::vector<engine::Vector3> points;
        // Divides by the sheet's full width 4 and height 6: a point at (1, 3.5) is held at y 3 and
        // becomes (0.25, 0.5).
        for (engine::Vector3 p : stroke->WorldPositions())
            points.push_back({std::clamp(p.x, -halfWidth, halfWidth) / (2 * halfWidth),
                              std::clamp(p.y, -halfHeight, halfHeight) / (2 * halfHeight), 0});
        if (points.empty()) continue;
        engine::GameObject* line =
            engine::GameObject::Create("Stroke", &GetGameObject().GetTransform());
        line->SetLayer(GetGameObject().Layer());
        auto* drawn = line->AddComponent<engine::LineRenderer>();
        // The points are local to the new line, so it moves, turns and scales with the warrior.
        drawn->useWorldSpace = false;
        drawn->SetWidth(width);
        drawn->SetColor(ink);
        drawn->SetPositions(std::move(points));
        ++_strokes;
    }
}

}  // namespace Kelvarro
