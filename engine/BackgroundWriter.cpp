#include "engine/BackgroundWriter.h"

#include <algorithm>
#include <exception>

#include "engine/Log.h"

namespace engine {

BackgroundWriter& BackgroundWriter::Shared() {
    static BackgroundWriter writer;
    return writer;
}

BackgroundWriter::~BackgroundWriter() {
    Stop();
}

void BackgroundWriter::Stop() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _work.notify_all();
    if (_thread.joinable()) _thread.join();
    std::lock_guard lock(_mutex);
    _stopping = false;
}

void BackgroundWriter::Submit(std::string key, std::function<void()> job) {
#ifdef KELVARRO_NO_THREADS
    _waiting.push_back({std::move(key), std::move(job)});
    if (_busy) return;  // handed in by a running job: it runs next
    _busy = true;
    while (!_waiting.empty()) {
        Job next = std::move(_waiting.front());
        _waiting.pop_front();
        RunJob(next);
    }
    _busy = false;
    return;
#endif
    {
        std::lock_guard lock(_mutex);
        auto waiting = std::find_if(_waiting.begin(), _waiting.end(),
                                    [&](const Job& j) { return j.key == key; });
        if (waiting != _waiting.end()) {
            waiting->run = std::move(job);
            ++_replaced;
            return;  // the thread already knows there is work
        }
        _waiting.push_back({std::move(key), std::move(job)});
        if (!_thread.joinable()) _thread = std::thread([this] { Run(); });
    }
    _work.notify_one();
}

void BackgroundWriter::Wait() {
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return _waiting.empty() && !_busy; });
}

size_t BackgroundWriter::Pending() const {
    std::lock_guard lock(_mutex);
    return _waiting.size() + (_busy ? 1 : 0);
}

uint64_t BackgroundWriter::Replaced() const {
    std::lock_guard lock(_mutex);
    return _replaced;
}

void BackgroundWriter::Run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _work.wait(lock, [this] { return _stopping || !_waiting.empty(); });
        if (_waiting.empty()) return;  // stopping, and every job is done
        Job job = std::move(_waiting.front());
        _waiting.pop_front();
        _busy = true;
        lock.unlock();
        RunJob(job);
        lock.lock();
        _busy = false;
        if (_waiting.empty()) _idle.notify_all();
    }
}

void BackgroundWriter::RunJob(Job& job) {
    // A job reports its own failures; one that throws must not take the writer with it.
    try {
        job.run();
    } catch (const std::exception& e) {
        Log::Error("BackgroundWriter: " + job.key + ": " + e.what());
    } catch (...) {
        Log::Error("BackgroundWriter: " + job.key + ": unknown failure");
    }
    job.run = nullptr;  // what the job holds goes before the line is seen as idle
}

}  // namespace engine
