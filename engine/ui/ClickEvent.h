#pragma once
// The listeners of a button. Authored listeners belong to the scene and survive
// RemoveAllListeners, which drops only those added while the game runs.
#include <functional>
#include <vector>

namespace engine {

class ClickEvent {
  public:
    using Listener = std::function<void()>;

    // Run-time listeners.
    void AddListener(Listener listener) { _runtime.push_back(std::move(listener)); }
    void RemoveAllListeners() { _runtime.clear(); }
    // Authored listeners, set when the scene is built.
    void AddPersistentListener(Listener listener) { _persistent.push_back(std::move(listener)); }

    int RuntimeListenerCount() const { return static_cast<int>(_runtime.size()); }
    int PersistentListenerCount() const { return static_cast<int>(_persistent.size()); }

    // Authored listeners first, then run-time ones, each in the order added. Listeners added
    // or removed by a listener take effect from the next click.
    void Invoke() const {
        auto persistent = _persistent;
        auto runtime = _runtime;
        for (auto& l : persistent)
            if (l) l();
        for (auto& l : runtime)
            if (l) l();
    }

    // Copies keep the authored listeners only, as a copied scene would.
    ClickEvent() = default;
    ClickEvent(const ClickEvent& o) : _persistent(o._persistent) {}
    ClickEvent& operator=(const ClickEvent& o) {
        _persistent = o._persistent;
        _runtime.clear();
        return *this;
    }

  private:
    std::vector<Listener> _persistent;
    std::vector<Listener> _runtime;
};

}  // namespace engine
