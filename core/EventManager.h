#pragma once
// The event bus: managers announce changes without knowing who listens. Announcements queue
// up and the bus hands out one per frame, in announcement order, to whoever listens to that
// type at the moment of delivery.
#include <any>
#include <deque>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/EventType.h"
#include "core/Singleton.h"

namespace Kelvarro {

// A listener is a method bound to its object (or a free function). Two listeners are the same
// when they call the same method on the same object, which is what lets Unsubscribe find the
// one Subscribe stored. The method takes the event's data, or nothing.
class EventListener {
  public:
    template <auto Method, class T>
    static EventListener Bind(T* target) {
        return EventListener(const_cast<void*>(static_cast<const void*>(target)),
                             &CallMethod<Method, T>);
    }
    template <auto Function>
    static EventListener Of() {
        return EventListener(nullptr, &CallFunction<Function>);
    }

    void operator()(const std::any& data) const { _call(_target, data); }
    bool operator==(const EventListener& other) const = default;

  private:
    using Call = void (*)(void*, const std::any&);
    EventListener(void* target, Call call) : _target(target), _call(call) {}

    template <auto Method, class T>
    static void CallMethod(void* target, const std::any& data) {
        T* self = static_cast<T*>(target);
        if constexpr (std::is_invocable_v<decltype(Method), T*, const std::any&>)
            (self->*Method)(data);
        else
            (self->*Method)();
    }
    template <auto Function>
    static void CallFunction(void*, const std::any& data) {
        if constexpr (std::is_invocable_v<decltype(Function), const std::any&>)
            Function(data);
        else
            Function();
    }

    void* _target;
    Call _call;
};

class EventManager : public Singleton<EventManager> {
  public:
    struct Event {
        EventType type;
        std::any data;
    };

    EventManager();

    void Subscribe(EventType type, EventListener action);
    void Unsubscribe(EventType type, EventListener action);
    // Queues the event; nothing is delivered before the bus's next per-frame step.
    void Annouce(EventType type, std::any data = {});

    size_t PendingCount() const { return _events.size(); }
    int ListenerCount(EventType type) const;

    void Awake() override;
    void Update() override;

  private:
    // Delivers at most one queued event.
    void Dispatch();
    void EnsureSlots();
    std::optional<std::vector<EventListener>>* Slot(EventType type);

    // One slot per event type, empty when nobody listens.
    std::vector<std::optional<std::vector<EventListener>>> _actions;
    std::deque<Event> _events;
};

}  // namespace Kelvarro
