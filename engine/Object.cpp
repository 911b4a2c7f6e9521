#include "engine/Object.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<uint64_t> g_nextInstanceId{1};
// One counter for every table: an id is never given twice (until 2^32 objects have come and
// gone), whichever slot or world it names.
std::atomic<uint32_t> g_nextGeneration{1};
}  // namespace

Object::Object() : _instanceId(g_nextInstanceId++) {}

Object::~Object() {
    Leave();
}

void Object::Leave() {
    if (_table) _table->Remove(_id);
    _table = nullptr;
    _id = {};
}

ObjectTable::~ObjectTable() {
    // Whatever outlives the table (a component a test made, a tween held elsewhere) must not
    // leave it afterwards.
    for (Slot& slot : _slots)
        if (slot.object) slot.object->_table = nullptr;
}

ObjectId ObjectTable::Add(Object& object) {
    object.Leave();
    uint32_t index;
    if (!_free.empty()) {
        index = _free.back();
        _free.pop_back();
    } else {
        index = static_cast<uint32_t>(_slots.size());
        _slots.emplace_back();
    }
    uint32_t generation = g_nextGeneration.fetch_add(1, std::memory_order_relaxed);
    if (generation == 0) generation = g_nextGeneration.fetch_add(1, std::memory_order_relaxed);
    _slots[index] = {&object, generation};
    object._table = this;
    object._id = {index, generation};
    return object._id;
}

void ObjectTable::Remove(ObjectId id) {
    if (!Get(id)) return;
    _slots[id.index] = {};
    _free.push_back(id.index);
}

}  // namespace engine
