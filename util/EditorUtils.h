#pragma once
// Generic helpers for game features and authored content: random picks and shuffles, emptiness
// tests, degree conversion, curve key editing, member-wise component copies and a gizmo disk.
#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/AnimationCurve.h"
#include "engine/Component.h"
#include "engine/ComponentCopy.h"
#include "engine/GameObject.h"
#include "engine/Random.h"

namespace engine {
class Transform;
}

namespace Kelvarro {

class EditorUtils {
  public:
    static constexpr float GizmoDiskThickness = 0.01f;

    // The one generator of Shuffle, seeded from the system's entropy on first use.
    static std::mt19937& Rng();

    // `elementsCount` elements from distinct positions, in random order; the count is first
    // clamped to 0..size.
    template <class Seq>
    static auto GetRandomElements(const Seq& list, int elementsCount) {
        using T = std::decay_t<decltype(*std::begin(list))>;
        std::vector<T> all(std::begin(list), std::end(list));
        int n = static_cast<int>(all.size());
        int count = std::clamp(elementsCount, 0, n);
        // Order by fresh random identifiers, then take the first ones.
        std::vector<std::pair<std::string, size_t>> order;
        order.reserve(all.size());
        for (size_t i = 0; i < all.size(); ++i)
            order.emplace_back(engine::Random::NewIdentifier(), i);
        std::sort(order.begin(), order.end());
        std::vector<T> out;
        out.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) out.push_back(all[order[static_cast<size_t>(i)].second]);
        return out;
    }

    // One element at random; the type's empty value (T{}) for an empty sequence.
    template <class Seq>
    static auto GetRandomElement(const Seq& list) {
        using T = std::decay_t<decltype(*std::begin(list))>;
        auto one = GetRandomElements(list, 1);
        return one.empty() ? T{} : one.front();
    }

    // Fisher-Yates from the back, on Rng().
    template <class List>
    static void Shuffle(List& list) {
        auto n = static_cast<long long>(std::size(list));
        while (n > 1) {
            std::uniform_int_distribution<long long> pick(0, n - 1);
            long long k = pick(Rng());
            --n;
            using std::swap;
            swap(list[static_cast<size_t>(k)], list[static_cast<size_t>(n)]);
        }
    }

    template <class Seq>
    static bool IsNullOrEmpty(const Seq* seq) {
        return seq == nullptr || IsNullOrEmpty(*seq);
    }
    template <class Seq>
    requires(!std::is_pointer_v<Seq>) static bool IsNullOrEmpty(const Seq& seq) {
        if constexpr (requires { std::size(seq); })
            return std::size(seq) < 1;
        else
            return std::begin(seq) == std::end(seq);
    }

    // True with the chance `percent` in 100, drawn on the engine's random generator.
    static bool RandomPercentage(float percent);

    // The single-precision degree constant, also when widened to double.
    static double ToRadians(double val) { return val * 0.01745329238474369; }
    static float ToRadians(float val) { return val * 0.017453292f; }

    // Adds `key`, or replaces the first key within 0.001 of its time when the curve already has
    // one at that time; 1 when a key was replaced, else 0.
    static int AddOrEditKeyFrame(engine::AnimationCurve& curve, const engine::Keyframe& key);

    // Copies the members `other`'s type declares itself into `comp` when both are exactly of
    // one type; `comp` as a T, or null (and nothing copied) otherwise.
    template <class T>
    static T* GetCopyOf(engine::Component* comp, const T* other) {
        if (!comp || !other) return nullptr;
        if (typeid(*comp) != typeid(*other)) return nullptr;
        if (auto* copyable = dynamic_cast<engine::CopyableMembers*>(comp)) {
            try {
                copyable->CopyDeclaredMembersFrom(*other);
            } catch (...) {
                // A member that cannot be copied leaves the copy as it stands.
            }
        }
        return dynamic_cast<T*>(comp);
    }

    // A new T on `go`, given the members of `toAdd`.
    template <class T>
    static T* AddComponent(engine::GameObject* go, const T* toAdd) {
        if (!go) return nullptr;
        return GetCopyOf<T>(go->AddComponent<T>(), toAdd);
    }

    // A flat wire disk in the local XZ plane of `t`, for the developer view.
    static void DrawGizmoDisk(const engine::Transform& t, float radius);
};

}  // namespace Kelvarro
