/*
 * Holds the helpers that need no template; they keep no state between calls except the random
 * engine, a function static built on first use.
 */
#include "util/EditorUtils.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Gizmos.h"

namespace Kelvarro {

std::mt19937& EditorUtils::Rng() {
    static std::mt19937 rng{std::random_device{}()};
    return rng;
}

bool EditorUtils::RandomPercentage(float percent) {
    // The draw stops at 99.99, so 100 always passes, while the strict comparison keeps 0 from ever
    // passing.
    return engine::Random::Range(0.0f, 99.99f) < percent;
}

int EditorUtils::AddOrEditKeyFrame(engine::AnimationCurve& curve, const engine::Keyframe& key) {
    if (curve.AddKey(key) != -1) return 0;
    // AddKey refused the key, so edit a list of the keys and hand it back whole through SetKeys.
    std::vector<engine::Keyframe> keys = curve.Keys();
    for (auto& existing : keys) {
        if (std::fabs(existing.time - key.time) <= 0.001f) {
            existing = key;
            curve.SetKeys(std::move(keys));
            return 1;
        }
    }
    return 0;
}

void EditorUtils::DrawGizmoDisk(const engine::Transform& t, float radius) {
    // Later gizmos share this matrix, so it is put back after drawing.
    engine::Matrix4 saved = engine::Gizmos::GetMatrix();
    engine::Gizmos::SetMatrix(
        engine::Matrix4::TRS(t.Position(), t.Rotation(), {1, GizmoDiskThickness, 1}));
    engine::Gizmos::DrawWireSphere(engine::Vector3::Zero(), radius);
    engine::Gizmos::SetMatrix(saved);
}

}  // namespace Kelvarro
