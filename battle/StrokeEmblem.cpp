#include "battle/StrokeEmblem.h"

#include <algorithm>
#include <vector>

#include "battle/Gameplay.h"
#include "engine/GameObject.h"
#include "engine/render/LineRenderer.h"

namespace Kelvarro {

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
        for (engine::Vector3 p : stroke->WorldPositions())
            points.push_back({std::clamp(p.x, -halfWidth, halfWidth) / (2 * halfWidth),
                              std::clamp(p.y, -halfHeight, halfHeight) / (2 * halfHeight), 0});
        if (points.empty()) continue;
        engine::GameObject* line =
            engine::GameObject::Create("Stroke", &GetGameObject().GetTransform());
        line->SetLayer(GetGameObject().Layer());
        auto* drawn = line->AddComponent<engine::LineRenderer>();
        drawn->useWorldSpace = false;
        drawn->SetWidth(width);
        drawn->SetColor(ink);
        drawn->SetPositions(std::move(points));
        ++_strokes;
    }
}

}  // namespace Kelvarro
