/*
 * Runs coroutines as timed sequences. The free functions reach the current world's SequenceSystem,
 * which takes over the coroutine, runs it to its first wait and later resumes it from OnStage once
 * Due finds that wait over. A co_await writes its wait into the coroutine's promise, where Due
 * reads it. Stopping only marks an entry, and Sweep destroys the coroutine afterwards. Stop and
 * Start hold Sweep back while OnStage walks the entries, so none vanish under its loop.
 */
#include "engine/sequence/Sequence.h"

#include <algorithm>
#include <string>

#include "engine/ErrorBoundary.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/sequence/SequenceSystem.h"

namespace engine {

Sequence& Sequence::operator=(Sequence&& o) noexcept {
    // Without this check, a move onto itself would destroy the very coroutine it has to keep.
    if (this != &o) {
        if (_handle) _handle.destroy();
        _handle = o._handle;
        o._handle = nullptr;
    }
    return *this;
}

Sequence::~Sequence() {
    if (_handle) _handle.destroy();
}

// Resume has just reset the wait to None, so what is stored here describes the current suspension.
// The deadline is absolute: WaitSeconds(0.5f) at game time 2.0 sets until to 2.5. A Frame wait
// needs only waitedFrame.
void detail::WaitAwaiter::await_suspend(Sequence::Handle h) const {
    auto& p = h.promise();
    const TimeState& time = World::Current().GetTime();
    p.wait = kind;
    p.waitedFrame = time.frameCount;
    if (kind == Sequence::WaitKind::GameTime) p.until = time.time + seconds;
    if (kind == Sequence::WaitKind::RealTime)
        p.until = static_cast<double>(time.realtimeSinceStartup) + seconds;
}

SequenceId StartSequence(Component& owner, Sequence sequence) {
    return World::Current().GetSystem<SequenceSystem>().Start(owner, std::move(sequence));
}

bool IsSequenceRunning(SequenceId id) {
    auto* system = World::Current().FindSystem<SequenceSystem>();
    return system && system->IsRunning(id);
}

void StopSequence(SequenceId id) {
    if (auto* system = World::Current().FindSystem<SequenceSystem>()) system->Stop(id);
}

void StopAllSequences(Component& owner) {
    if (auto* system = World::Current().FindSystem<SequenceSystem>()) system->StopAll(owner);
}

// ---- the system -----------------------------------------------------------------------------

SequenceId SequenceSystem::Start(Component& owner, Sequence sequence) {
    if (!sequence.Valid()) return 0;
    if (owner.IsDestroyPending()) return 0;  // would be stopped before it ever resumed
    auto entry = std::make_unique<Entry>();
    entry->id = _nextId++;
    // From here on the entry holds the coroutine until Sweep destroys it. On the early returns
    // above, the parameter still owns it and destroys it without running it.
    entry->handle = sequence.Release();
    entry->owner = &owner;
    Entry* raw = entry.get();
    _entries.push_back(std::move(entry));
    Resume(*raw);  // runs up to its first wait now
    // Read before Sweep, which frees the entry if the sequence has already ended without waiting.
    SequenceId id = raw->id;
    if (!_stepping) Sweep();
    return id;
}

bool SequenceSystem::IsRunning(SequenceId id) const {
    for (auto& e : _entries)
        if (e->id == id) return !e->stopped && !e->handle.done();
    return false;
}

void SequenceSystem::Stop(SequenceId id) {
    // A sequence may stop itself: Sweep passes over a running entry, so its code goes on to the
    // next wait or its end before its locals are destroyed.
    for (auto& e : _entries)
        if (e->id == id) e->stopped = true;
    if (!_stepping) Sweep();
}

void SequenceSystem::StopAll(const Component& owner) {
    for (auto& e : _entries)
        if (e->owner.Get() == &owner) e->stopped = true;
    if (!_stepping) Sweep();
}

size_t SequenceSystem::RunningCount() const {
    return static_cast<size_t>(std::count_if(_entries.begin(), _entries.end(), [](auto& e) {
        return !e->stopped && !e->handle.done();
    }));
}

bool SequenceSystem::Due(const Entry& e, const TimeState& time) const {
    const auto& p = e.handle.promise();
    if (time.frameCount <= p.waitedFrame) return false;
    // A little slack so that a wait of six 1/60 s frames is over after six frames.
    constexpr double slack = 1e-6;
    switch (p.wait) {
        case Sequence::WaitKind::None:
        // None remains when the coroutine suspended on something other than the waits above; it
        // then counts as a wait for the next frame.
        case Sequence::WaitKind::Frame:
            return true;
        case Sequence::WaitKind::GameTime:
            return time.time + slack >= p.until;
        case Sequence::WaitKind::RealTime:
            return static_cast<double>(time.realtimeSinceStartup) + slack >= p.until;
    }
    return true;
}

void SequenceSystem::Resume(Entry& e) {
    // Resuming a coroutine that is finished or not suspended is undefined behaviour, hence the
    // last two tests.
    if (e.stopped || e.running || e.handle.done()) return;
    if (!e.owner || e.owner->IsDestroyPending()) {
        e.stopped = true;
        return;
    }
    e.running = true;
    e.handle.promise().wait = Sequence::WaitKind::None;
    e.handle.resume();
    e.running = false;
    if (auto error = e.handle.promise().error) {
        // The local copy keeps the exception alive. It is rethrown so that ReportFor is called
        // with it as the current exception.
        e.handle.promise().error = nullptr;
        e.stopped = true;
        try {
            std::rethrow_exception(error);
        } catch (...) {
            // A coroutine that threw is over; every failure is its own line.
            ErrorBoundary::ReportFor(e.owner.Get(), Callback::SequenceResume);
        }
    }
}

void SequenceSystem::Sweep() {
    // Entries are removed only while nothing is inside a resume, so no running frame is freed.
    std::vector<std::unique_ptr<Entry>> gone;
    for (auto& e : _entries)
        if ((e->stopped || e->handle.done()) && !e->running) gone.push_back(std::move(e));
    _entries.erase(std::remove(_entries.begin(), _entries.end(), nullptr), _entries.end());
    // Destroyed only after the emptied slots are erased, because destructors of a sequence's
    // locals may call Stop or Start, which walk _entries.
    for (auto& e : gone) e->handle.destroy();
}

void SequenceSystem::OnStage(Stage stage, World& world) {
    if (stage != Stage::Sequences) return;
    const TimeState& time = world.GetTime();
    _stepping = true;
    // Sequences started during this loop wait at least until the next frame anyway.
    size_t n = _entries.size();
    // Goes by index because a resumed sequence may start another, and the push_back can reallocate
    // the vector.
    for (size_t i = 0; i < n; ++i) {
        Entry* e = _entries[i].get();
        if (e->stopped || e->handle.done()) continue;
        // Checked before Due, so a sequence whose owner is gone ends now even if its wait has long
        // to run.
        if (!e->owner || e->owner->IsDestroyPending()) {
            e->stopped = true;
            continue;
        }
        if (Due(*e, time)) Resume(*e);
    }
    _stepping = false;
    Sweep();
}

void SequenceSystem::OnWorldShutdown(World&) {
    for (auto& e : _entries) e->stopped = true;
    _stepping = false;
    Sweep();
}

}  // namespace engine
