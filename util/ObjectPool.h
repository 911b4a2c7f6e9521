#pragma once
// A pool of copies of a template: Spawn hands back the object returned last, or a fresh copy of
// the template; Despawn returns an object. Nothing is made in advance.
#include <type_traits>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Object.h"

namespace Kelvarro {

template <class T>
class ObjectPool {
  public:
    ObjectPool() = default;
    ObjectPool(T* templ, int capacity) { Init(templ, capacity); }

    void Init(T* templ, int capacity) {
        _template = templ;
        _inactive.clear();
        _inactive.reserve(capacity > 0 ? static_cast<size_t>(capacity) : 0);
    }

    T* Spawn() {
        while (!_inactive.empty()) {
            engine::Ref<T> last = _inactive.back();
            _inactive.pop_back();
            // An object destroyed while it waited is no use to the caller.
            if (T* obj = last.Get(); obj && !obj->IsDestroyPending()) return obj;
        }
        return CloneTemplate();
    }

    void Despawn(T* obj) {
        if (obj && !obj->IsDestroyPending()) _inactive.push_back(obj);
    }

    T* Template() const { return _template.Get(); }
    int InactiveCount() const { return static_cast<int>(_inactive.size()); }

  private:
    T* CloneTemplate() const {
        T* templ = _template.Get();
        if (!templ) return nullptr;
        if constexpr (std::is_base_of_v<engine::GameObject, T>) {
            return engine::Instantiate(*templ);
        } else {
            // A component: copy its object and take the same component from the copy.
            const engine::GameObject& from = templ->GetGameObject();
            int index = 0;
            for (auto* c : from.template GetComponents<T>()) {
                if (c == templ) break;
                ++index;
            }
            engine::GameObject* copy = engine::Instantiate(from);
            auto found = copy->template GetComponents<T>();
            return index < static_cast<int>(found.size()) ? found[static_cast<size_t>(index)]
                                                          : nullptr;
        }
    }

    engine::Ref<T> _template;
    std::vector<engine::Ref<T>> _inactive;  // last in, first out
};

}  // namespace Kelvarro
