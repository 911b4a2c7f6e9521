#pragma once
// A curve of keys (time, value, tangents) evaluated by cubic Hermite segments, clamped to the
// first and last key outside their range.
#include <cstddef>
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
    constexpr bool operator==(const Keyframe&) const = default;
};

class AnimationCurve {
  public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys) { SetKeys(std::move(keys)); }

    // Inserts in time order; -1 (and no change) when a key already sits at exactly that time.
    int AddKey(const Keyframe& key);
    int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0, 0}); }
    // Replaces every key; they are kept in time order.
    void SetKeys(std::vector<Keyframe> keys);
    const std::vector<Keyframe>& Keys() const { return _keys; }
    int Length() const { return static_cast<int>(_keys.size()); }
    const Keyframe& operator[](int index) const {
        return _keys.at(static_cast<std::size_t>(index));
    }

    // 0 for a curve without keys. An infinite tangent holds the earlier key's value (a step).
    float Evaluate(float time) const;

  private:
    std::vector<Keyframe> _keys;
};

}  // namespace engine
