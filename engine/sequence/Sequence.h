#pragma once
// Timed sequences: coroutines that a component starts and that stop with it.
//
//     engine::Sequence Gameplay::IE_ChangeToWar() {
//         shapeCamera->SetActive(true);
//         co_await engine::WaitSeconds(0.1f);  // game time
//         ...
//     }
//     engine::StartSequence(*this, IE_ChangeToWar());
//
// A started sequence runs at once up to its first wait. It resumes in the sequences stage of
// the first frame in which its wait is over: WaitSeconds counts game time (so it stretches with
// the time scale), WaitRealtime counts real time, NextFrame waits for the next frame. A sequence
// never resumes in the frame it started waiting. Destroying the component that started it
// stops it, and so does StopSequence; a stopped sequence's locals are destroyed, it never
// resumes.
#include <cstdint>
#include <exception>

// The coroutine machinery under one name, engine::co, whichever header the library ships:
// libc++ before 14 has it only as <experimental/coroutine>.
#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::co
#else
#include <experimental/coroutine>
namespace engine::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::co
#endif

namespace engine {

class Component;

class Sequence {
  public:
    enum class WaitKind { None, GameTime, RealTime, Frame };

    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0;         // game or real time at which the wait is over
        int64_t waitedFrame = 0;  // frame in which the wait began
        std::exception_ptr error;

        Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = co::coroutine_handle<promise_type>;

    Sequence() = default;
    Sequence(Sequence&& o) noexcept : _handle(o._handle) { o._handle = nullptr; }
    Sequence& operator=(Sequence&& o) noexcept;
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence();

    bool Valid() const { return static_cast<bool>(_handle); }
    // Gives up ownership of the coroutine (to the sequence system).
    Handle Release() {
        Handle h = _handle;
        _handle = nullptr;
        return h;
    }

  private:
    explicit Sequence(Handle h) : _handle(h) {}
    Handle _handle;
};

namespace detail {
struct WaitAwaiter {
    Sequence::WaitKind kind;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};
}  // namespace detail

// Game-time wait, scaled by the time scale.
inline detail::WaitAwaiter WaitSeconds(float seconds) {
    return {Sequence::WaitKind::GameTime, seconds};
}
// Real-time wait, unaffected by the time scale.
inline detail::WaitAwaiter WaitRealtime(float seconds) {
    return {Sequence::WaitKind::RealTime, seconds};
}
inline detail::WaitAwaiter NextFrame() {
    return {Sequence::WaitKind::Frame, 0};
}

// Identifies a started sequence; 0 is none.
using SequenceId = uint64_t;

SequenceId StartSequence(Component& owner, Sequence sequence);
// True while the sequence has neither finished nor been stopped.
bool IsSequenceRunning(SequenceId id);
void StopSequence(SequenceId id);
void StopAllSequences(Component& owner);

}  // namespace engine
