/*
 * Turns an exception caught around a callback or a system's step into a count, a log line and a
 * call to the listener. The reports have to be made from inside a catch block, because the helpers
 * rethrow the exception being handled to learn its type and message. The out-of-memory handler
 * gets its turn first, then the count rises, and only then is text built, since that may itself
 * throw. Report and ReportSystem ask the current world whether the failure is new and stay quiet
 * on a repeat; ReportFor logs each time.
 */
#include "engine/ErrorBoundary.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace engine {

namespace {

// Counts repeats too, though they add no line to the log.
std::atomic<uint64_t> g_count{0};
// Null means not set. Both pointers are read once into a local before the test and the call, so a
// change from another thread cannot slip in between.
std::atomic<void (*)()> g_outOfMemory{nullptr};
std::atomic<void (*)(const ErrorBoundary::Caught&)> g_listener{nullptr};

// A listener must not throw: this is noexcept, so its exception would end the program instead of
// reaching the catch in the report.
void Tell(const std::string& where, const std::string& what) noexcept {
    if (auto* listener = g_listener.load()) listener({where, what});
}

// Hands an exhausted memory to the program, when it asked for it.
void CheckOutOfMemory() noexcept {
    void (*handler)() = g_outOfMemory.load();
    if (!handler) return;
    try {
        // Rethrows the exception in flight; with none being handled, this would end the program.
        throw;
    } catch (const std::bad_alloc&) {
        // If the handler returns, the report goes on as for any other failure.
        handler();
    } catch (...) {
    }
}

std::string TypeName(const std::type_info& type) {
    int status = 0;
    // The demangled name is allocated with malloc, so it is released with free. If demangling
    // fails, the raw type name is used instead.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : type.name();
}

// " of <type> on '<object>'": which component failed, and where.
std::string Describe(const Component& component) {
    std::string text = " of " + TypeName(typeid(component));
    // A detached component has no object to dereference.
    if (component.Attached()) text += " on '" + component.GetGameObject().Name() + "'";
    return text;
}

// The component's type alone, " of <type>": its object's name is the scene's, which says
// nothing more about the fault.
std::string TypeOf(const Component& component) {
    return " of " + TypeName(typeid(component));
}

// What the exception being handled says about itself.
std::string CurrentMessage() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        // A thrown int, for example, ends here.
        return "an exception that is not a std::exception";
    }
}

}  // namespace

const char* CallbackName(Callback callback) {
    switch (callback) {
        case Callback::Awake:
            return "Awake";
        case Callback::OnEnable:
            return "OnEnable";
        case Callback::Start:
            return "Start";
        case Callback::Update:
            return "Update";
        case Callback::LateUpdate:
            return "LateUpdate";
        case Callback::FixedUpdate:
            return "FixedUpdate";
        case Callback::OnDisable:
            return "OnDisable";
        case Callback::OnDestroy:
            return "OnDestroy";
        case Callback::OnApplicationQuit:
            return "OnApplicationQuit";
        case Callback::OnApplicationPause:
            return "OnApplicationPause";
        case Callback::OnTriggerEnter:
            return "OnTriggerEnter";
        case Callback::AnimationEvent:
            return "animation event";
        case Callback::Click:
            return "click";
        case Callback::Tween:
            return "tween";
        case Callback::DelayedCall:
            return "delayed call";
        case Callback::SequenceResume:
            return "timed sequence";
        case Callback::SceneBuild:
            return "scene build";
        case Callback::SceneLoaded:
            return "scene-loaded handler";
        case Callback::Announcement:
            return "level announcement";
        // Not a callback but the end of the list; it gets the general name below.
        case Callback::Count:
            break;
    }
    return "callback";
}

namespace ErrorBoundary {

void Report(const Component* component, Callback callback, std::string_view detail) noexcept {
    CheckOutOfMemory();
    ++g_count;
    try {
        std::string what = CallbackName(callback);
        // A Click with detail Play reads: click 'Play'.
        if (!detail.empty()) what += std::string(" '") + std::string(detail) + "'";
        std::string line, where = what;
        if (component) {
            // Once per component and callback: a step that fails every frame says so once.
            World* world = World::CurrentOrNull();
            // Keyed by creation order, not by address, which a later component could be given
            // again. Without a world nothing remembers failures, so each one is logged.
            if (world && !world->NoteFailure(component->CreationOrder(), callback)) return;
            line = what + Describe(*component);
            where += TypeOf(*component);
        } else {
            // A scene that cannot be built is asked for again (the battle scene reopens
            // whenever it is closed): one line for it, not one a frame.
            World* world = World::CurrentOrNull();
            // The key includes the detail, so failures with different details each get their own
            // line.
            if (world && !world->NoteFailure(what)) return;
            line = what;
        }
        // Read only after the repeat check, which spares a step failing every frame this second
        // rethrow.
        const std::string message = CurrentMessage();
        line += " failed: " + message + " (skipped; repeats are not logged)";
        Log::Error(line);
        Tell(where, message);
    } catch (...) {
        // Out of memory while describing it: the count above is all that is left.
    }
}

void ReportFor(const Object* target, Callback callback) noexcept {
    CheckOutOfMemory();
    ++g_count;
    try {
        std::string line = CallbackName(callback), where = line;
        // A null target fails both casts and leaves just the callback's name.
        if (auto* component = dynamic_cast<const Component*>(target)) {
            line += Describe(*component);
            where += TypeOf(*component);
        } else if (auto* object = dynamic_cast<const GameObject*>(target)) {
            // The object's name goes to the log only; the listener gets the callback's name alone.
            line += " on '" + object->Name() + "'";
        }
        const std::string message = CurrentMessage();
        Log::Error(line + " failed: " + message + " (stopped)");
        Tell(where, message);
    } catch (...) {
    }
}

void ReportSystem(const System& system, std::string_view stage) noexcept {
    CheckOutOfMemory();
    ++g_count;
    try {
        World* world = World::CurrentOrNull();
        // The stage is part of the key, so one system failing in two stages is logged once for
        // each.
        std::string key = TypeName(typeid(system)) + " " + std::string(stage);
        if (world && !world->NoteFailure(key)) return;
        const std::string message = CurrentMessage();
        Log::Error(key + " failed: " + message + " (skipped; repeats are not logged)");
        Tell(key, message);
    } catch (...) {
    }
}

void SetListener(void (*listener)(const Caught&)) noexcept {
    // Null turns the listener off for later reports.
    g_listener = listener;
}

void SetOutOfMemoryHandler(void (*handler)()) noexcept {
    g_outOfMemory = handler;
}

uint64_t Count() noexcept {
    return g_count.load();
}

}  // namespace ErrorBoundary

}  // namespace engine
