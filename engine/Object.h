#pragma once
// Base of everything the world owns, and the weak handle that refers to it across objects.
#include <cstdint>
#include <memory>
#include <type_traits>

namespace engine {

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
    const std::shared_ptr<const int>& LifeToken() const { return _life; }

  protected:
    friend class World;
    friend class DestructionSweep;
    void MarkGone() { _life.reset(); }
    bool _destroyPending = false;

  private:
    std::shared_ptr<const int> _life;
    uint64_t _instanceId;
};

// A reference to an object owned elsewhere. It tests false once the object is destroyed,
// the way the game checks presence of anything it does not own.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : _ptr(p) {
        if (p) _life = p->LifeToken();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : _ptr(o.Get()) {
        if (_ptr) _life = o.Token();
    }

    T* Get() const { return _life.expired() ? nullptr : _ptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    const std::weak_ptr<const int>& Token() const { return _life; }
    void Reset() {
        _ptr = nullptr;
        _life.reset();
    }

  private:
    T* _ptr = nullptr;
    std::weak_ptr<const int> _life;
};

}  // namespace engine
