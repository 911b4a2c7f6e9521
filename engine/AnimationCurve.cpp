/*
 * Keeps keys sorted by time and blends between the two around a given moment. AddKey and SetKeys
 * both maintain that order, on which the binary searches here depend.
 */
#include "engine/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace engine {

int AnimationCurve::AddKey(const Keyframe& key) {
    auto it = std::lower_bound(_keys.begin(), _keys.end(), key.time,
                               [](const Keyframe& k, float t) { return k.time < t; });
    if (it != _keys.end() && it->time == key.time) return -1;
    it = _keys.insert(it, key);
    return static_cast<int>(it - _keys.begin());
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
    // Unlike AddKey, this keeps keys that share a time; the stable sort leaves them in the order
    // given.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    _keys = std::move(keys);
}

float AnimationCurve::Evaluate(float time) const {
    if (_keys.empty()) return 0;
    if (time <= _keys.front().time) return _keys.front().value;
    if (time >= _keys.back().time) return _keys.back().value;
    // Finds the first key later than `time`. Strictly between the first and last key, it always
    // has a predecessor.
    auto next = std::upper_bound(_keys.begin(), _keys.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
    float s = (time - a.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    // Tangents are slopes per unit of time, so `dt` scales them to the 0 to 1 span of `s`. Keys
    // (0, 0) and (2, 10) with flat tangents give 5 at time 1.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace engine
