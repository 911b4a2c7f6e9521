#pragma once
// Where an exception that escapes game code stops. Every call the engine makes into a
// component (its lifecycle steps, trigger contacts, animation events, button clicks), into a
// tween's or delayed call's callback, a sequence's resume or a scene's builder is guarded: what
// escapes is logged as one error line naming the component type, its object and the callback,
// and the frame goes on without the rest of that call. A component that keeps failing in the
// same callback is logged the first time only. The guard costs nothing until something throws.
#include <cstdint>
#include <string_view>

namespace engine {

class Component;
class Object;
class System;

enum class Callback : uint8_t {
    Awake,
    OnEnable,
    Start,
    Update,
    LateUpdate,
    FixedUpdate,
    OnDisable,
    OnDestroy,
    OnApplicationQuit,
    OnApplicationPause,
    OnTriggerEnter,
    AnimationEvent,
    Click,
    Tween,
    DelayedCall,
    SequenceResume,
    SceneBuild,
    SceneLoaded,
    Announcement,  // a listener of the battle's level announcements
    Count
};

const char* CallbackName(Callback callback);

namespace ErrorBoundary {

// Only from inside a catch block: logs the exception being handled. `component` may be null
// (then `what` names the thing that failed, for example a scene); `detail` adds to the
// callback's name (an animation event's entry point).
void Report(const Component* component, Callback callback, std::string_view detail = {}) noexcept;
// For a callback that belongs to no component step (a tween, a delayed call): logged every
// time, naming `target` (a component or an object, may be null) when there is one.
void ReportFor(const Object* target, Callback callback) noexcept;
// The same for an engine system's stage (the renderer, physics, audio).
void ReportSystem(const System& system, std::string_view stage) noexcept;

// Exceptions stopped so far in this process, logged or not; tests and random play read it.
uint64_t Count() noexcept;

// A failure as the boundary logged it, for whoever reports failures further (the game's
// analytics): where (the callback, and the component's type or the system's stage) and what the
// exception said. No object names and nothing the player typed: only the code's own words.
struct Caught {
    std::string_view where;
    std::string_view what;
};
// Called for each failure the boundary logs (a repeat it keeps out of the log is not passed on
// either), on the thread that caught it, inside the catch: it must be quick and must not throw.
// One listener; null removes it.
void SetListener(void (*listener)(const Caught&)) noexcept;

// Running out of memory is no fault of one callback, and the rest of the frame would fail the
// same way: when set, the boundary hands a std::bad_alloc to `handler` instead of skipping the
// callback. The program's handler says so and ends the process; none is set in tests.
void SetOutOfMemoryHandler(void (*handler)()) noexcept;

// Runs `f`; false when something escaped it, which is then reported.
template <class F>
bool Guard(const Component* component, Callback callback, F&& f) noexcept {
    try {
        f();
        return true;
    } catch (...) {
        Report(component, callback);
        return false;
    }
}

// Runs a system's `stage` step `f`; what escapes it is reported as by ReportSystem.
template <class F>
void GuardSystem(const System& system, std::string_view stage, F&& f) noexcept {
    try {
        f();
    } catch (...) {
        ReportSystem(system, stage);
    }
}

}  // namespace ErrorBoundary

}  // namespace engine
