#pragma once
// The world's table of living components, and the checked ids its own lists hold instead of
// pointers. An id names a slot and the slot's generation: once its component is freed the id
// resolves to nothing, even after the slot has been given to a newer component.
#include <cstdint>
#include <vector>

namespace engine {

class Component;

struct ComponentId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 names no component
};

class ComponentTable {
  public:
    ComponentId Add(Component* component);
    void Remove(ComponentId id);
    Component* Get(ComponentId id) const {
        if (id.index >= _slots.size()) return nullptr;
        const Slot& slot = _slots[id.index];
        return slot.generation == id.generation ? slot.component : nullptr;
    }

  private:
    struct Slot {
        Component* component = nullptr;
        uint32_t generation = 1;
    };
    std::vector<Slot> _slots;
    std::vector<uint32_t> _free;
};

}  // namespace engine
