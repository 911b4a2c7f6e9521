#pragma once
// Base of everything the world owns, the world's table of them, and the one handle that refers
// to any of them across objects.
//
// Every game object, component and tween joins its world's table when the world takes it: an
// ObjectId names the slot it got and the generation the slot was given then. Generations come
// from one counter for the whole program, so an id names one object only: once that object is
// gone the id resolves to nothing, even after its slot has gone to a newer object, and an id of
// another world never resolves in this one. Ref<T> is that id, looked up in the current world.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

class Object;

struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 names no object
    explicit operator bool() const { return generation != 0; }
    bool operator==(const ObjectId&) const = default;
};

class ObjectTable {
  public:
    ObjectTable() = default;
    ~ObjectTable();
    ObjectTable(const ObjectTable&) = delete;
    ObjectTable& operator=(const ObjectTable&) = delete;

    // `object` joins the table (it leaves by itself when it is freed, or by Leave).
    ObjectId Add(Object& object);
    Object* Get(ObjectId id) const {
        if (id.index >= _slots.size()) return nullptr;
        const Slot& slot = _slots[id.index];
        return slot.generation == id.generation ? slot.object : nullptr;
    }

    // The table of the current world, where handles are looked up; null without a world.
    static const ObjectTable* Current() { return s_current; }
    static Object* Find(ObjectId id) { return s_current ? s_current->Get(id) : nullptr; }

  private:
    friend class Object;
    friend class World;
    void Remove(ObjectId id);

    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 0;  // 0 while free
    };
    std::vector<Slot> _slots;
    std::vector<uint32_t> _free;
    static inline const ObjectTable* s_current = nullptr;
};

class Object {
  public:
    Object();
    virtual ~Object();
    // A copy (for Instantiate) is a new object: it gets its own identity and life.
    Object(const Object&) : Object() {}
    Object& operator=(const Object&) { return *this; }

    uint64_t InstanceId() const { return _instanceId; }
    // True from the moment Destroy is asked for; the object still lives until the frame ends.
    bool IsDestroyPending() const { return _destroyPending; }
    // Its handle in its world's table; none before the world takes it and after it leaves.
    ObjectId Id() const { return _id; }

  protected:
    friend class World;
    friend class DestructionSweep;
    friend class ObjectTable;
    // Handles stop resolving to the object now, though it still lives (a killed tween).
    void Leave();
    bool _destroyPending = false;

  private:
    ObjectTable* _table = nullptr;
    ObjectId _id;
    uint64_t _instanceId;
};

// A reference to an object owned elsewhere. It tests false once the object is destroyed,
// the way the game checks presence of anything it does not own.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : _id(p ? p->Id() : ObjectId{}) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : _id(o.Id()) {}

    // The id resolves only to the object it was taken from, which is a T.
    T* Get() const { return static_cast<T*>(ObjectTable::Find(_id)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return ObjectTable::Find(_id) != nullptr; }
    bool operator==(const Ref& o) const {
        return ObjectTable::Find(_id) == ObjectTable::Find(o._id);
    }
    bool operator==(const T* p) const { return Get() == p; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    ObjectId Id() const { return _id; }
    void Reset() { _id = {}; }

  private:
    ObjectId _id;
};

}  // namespace engine
