#include "engine/BackgroundWriter.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "engine/Log.h"

namespace engine {

BackgroundWriter& BackgroundWriter::Shared() {
    static BackgroundWriter writer;
    return writer;
}

BackgroundWriter::~BackgroundWriter() {
    // A thread made by a job handed in while the last one stopped is stopped too.
    for (;;) {
        Stop();
        std::lock_guard lock(_mutex);
        if (!_thread.joinable() && !_running) return;
    }
}

void BackgroundWriter::Stop() {
    std::thread ending;
    {
        std::lock_guard lock(_mutex);
        _retired = _generation;
        ending = std::move(_thread);
    }
    _work.notify_all();
    if (ending.joinable()) ending.join();
    Wait();  // jobs another caller runs in place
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
    std::unique_lock lock(_mutex);
    auto waiting =
        std::find_if(_waiting.begin(), _waiting.end(), [&](const Job& j) { return j.key == key; });
    if (waiting != _waiting.end()) {
        waiting->run = std::move(job);
        ++_replaced;
        return;  // whoever runs the line already knows there is work
    }
    if (_running) {
        _waiting.push_back({std::move(key), std::move(job)});
        lock.unlock();
        _work.notify_one();
        return;
    }
    // No thread is in its loop: the line is empty, and one that left its loop only has to
    // return. A new thread is made before the job joins the line, so that a job never waits
    // for a thread that will not come.
    if (_thread.joinable()) _thread.join();
    try {
        const uint64_t generation = ++_generation;
        std::function<void()> body = [this, generation] { Run(generation); };
        _thread = _starter ? _starter(std::move(body)) : std::thread(std::move(body));
    } catch (const std::system_error& e) {
        if (!_toldNoThread)
            Log::Error(std::string("BackgroundWriter: no thread for writing files (") + e.what() +
                       "); files are written on the game's own thread meanwhile");
        _toldNoThread = true;
        _waiting.push_back({std::move(key), std::move(job)});
        RunInPlace(lock);
        return;
    }
    _running = true;
    _waiting.push_back({std::move(key), std::move(job)});
    lock.unlock();
    _work.notify_one();
}

void BackgroundWriter::RunInPlace(std::unique_lock<std::mutex>& lock) {
    _running = true;  // jobs handed in meanwhile, from any thread, wait for this loop
    while (!_waiting.empty()) {
        Job job = std::move(_waiting.front());
        _waiting.pop_front();
        _busy = true;
        ++_ranInPlace;
        lock.unlock();
        RunJob(job);
        lock.lock();
        _busy = false;
    }
    _running = false;
    _idle.notify_all();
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

uint64_t BackgroundWriter::RanInPlace() const {
    std::lock_guard lock(_mutex);
    return _ranInPlace;
}

void BackgroundWriter::Run(uint64_t generation) {
    std::unique_lock lock(_mutex);
    for (;;) {
        _work.wait(lock, [&] { return !_waiting.empty() || _retired >= generation; });
        if (_waiting.empty()) {
            // Stopped, and every job is done. Leaving the loop and saying so is one step under
            // the lock, so a job handed in after it makes a new thread.
            _running = false;
            _idle.notify_all();
            return;
        }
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
