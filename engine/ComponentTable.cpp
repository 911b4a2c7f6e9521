/*
 * Fills the most recently freed slot first, growing the table only when none is free, and raises a
 * slot's generation on removal.
 */
#include "engine/ComponentTable.h"

namespace engine {

ComponentId ComponentTable::Add(Component* component) {
    uint32_t index;
    if (!_free.empty()) {
        index = _free.back();
        _free.pop_back();
    } else {
        index = static_cast<uint32_t>(_slots.size());
        _slots.emplace_back();
    }
    _slots[index].component = component;
    return {index, _slots[index].generation};
}

void ComponentTable::Remove(ComponentId id) {
    if (!Get(id)) return;
    Slot& slot = _slots[id.index];
    slot.component = nullptr;
    // Past 4294967295 the count wraps to 0, which names no component, so it restarts at 1.
    if (++slot.generation == 0) slot.generation = 1;
    _free.push_back(id.index);
}

}  // namespace engine
