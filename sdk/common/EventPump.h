#pragma once
// How a stand-in of an outside service (the ad simulator, the store) hands the game its events,
// the way the real SDKs call back on the game's thread: the service posts each event as it
// happens, from any thread, and a receiver component of its own, on an object that survives
// scene loads, delivers what was posted at its update on the main thread.
//
//     EventPump<AdEventsReceiver> _pump{"AdMediationEvents"};
//     _pump.EnsureReceiver(this);                       // new AdEventsReceiver(this), once
//     _pump.Post([this] { _events.bannerAdLoaded.Invoke(); });
//     // AdEventsReceiver::Update: _simulator->DispatchPending() -> _pump.DispatchPending()
//
// The receiver takes the service in its constructor and lets go of it in Detach(), which the
// pump calls when the service goes first.
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/World.h"

namespace sdk {

// The events in order; any thread may post.
class EventQueue {
  public:
    void Post(std::function<void()> event);
    // Delivers what was posted until now; what those events post waits for the next call. When
    // an event throws, the ones after it stay queued, first, for the next call, and the
    // exception goes on to the caller.
    void DispatchPending();

  private:
    std::mutex _mutex;
    std::deque<std::function<void()>> _queue;
};

template <class Receiver>
class EventPump : public EventQueue {
  public:
    explicit EventPump(std::string objectName) : _objectName(std::move(objectName)) {}
    ~EventPump() {
        if (Receiver* receiver = _receiver.Get()) {
            receiver->Detach();
            if (engine::World::CurrentOrNull()) engine::Destroy(&receiver->GetGameObject());
        }
    }
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    // Makes the receiver in the current world, unless the one made before still lives there;
    // nothing without a world.
    template <class Service>
    void EnsureReceiver(Service* service) {
        if (_receiver || !engine::World::CurrentOrNull()) return;
        engine::GameObject* go = engine::GameObject::Create(_objectName);
        engine::DontDestroyOnLoad(go);
        _receiver = go->AddComponent<Receiver>(service);
    }
    Receiver* GetReceiver() const { return _receiver.Get(); }

  private:
    std::string _objectName;
    engine::Ref<Receiver> _receiver;
};

}  // namespace sdk
