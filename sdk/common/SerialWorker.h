#pragma once
// One background thread that runs posted tasks in order. The local stand-ins of the outside
// services answer from it, the way their real counterparts answer from their own threads. A
// task that throws is logged as failed, with the worker's name, and the next task runs.
// Built without threads (the browser), a task runs at once on the caller's thread instead, in
// the same order: one posted from a running task runs after that task.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "sdk/common/Guarded.h"

namespace sdk {

// While set, a task posted from outside the workers returns once its worker is idle again (the
// task, and what it posted to the same worker in turn, have run): the answer still comes from
// the worker's thread, but on the frame that asked, so that two headless runs of one seed see
// every answer on the same frame whatever the machine's threads were doing. Off by default.
void SetServiceAnswersAwaited(bool awaited);
bool ServiceAnswersAwaited();
// True on a worker's own thread.
bool& OnServiceWorkerThread();

#ifdef KELVARRO_NO_THREADS
class SerialWorker {
  public:
    explicit SerialWorker(std::string name = "a service's worker")
        : _what(std::move(name) + " task") {}
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void Post(std::function<void()> task) {
        _tasks.push_back(std::move(task));
        if (_running) return;
        _running = true;
        while (!_tasks.empty()) {
            auto next = std::move(_tasks.front());
            _tasks.pop_front();
            if (next) Guarded(_what, next);
        }
        _running = false;
    }
    bool OnWorkerThread() const { return _running; }

  private:
    const std::string _what;
    std::deque<std::function<void()>> _tasks;
    bool _running = false;
};
#else
class SerialWorker {
  public:
    // `name` says whose tasks these are in the log line of a task that fails.
    explicit SerialWorker(std::string name = "a service's worker")
        : _what(std::move(name) + " task") {}
    // Runs what is still queued, then stops: a service going away still answers its callers.
    ~SerialWorker() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_all();
        if (_thread.joinable()) _thread.join();
    }
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // Safe from any thread, the worker's own included (a task may post the next step).
    void Post(std::function<void()> task) {
        {
            std::lock_guard lock(_mutex);
            _tasks.push_back(std::move(task));
            // No thread to be had (the system is out of them): the task is not kept, and the
            // caller hears of it.
            if (!_thread.joinable()) {
                try {
                    _thread = std::thread([this] { Run(); });
                } catch (...) {
                    _tasks.pop_back();
                    throw;
                }
            }
            ++_unfinished;
        }
        _wake.notify_one();
        if (ServiceAnswersAwaited() && !OnServiceWorkerThread()) {
            std::unique_lock lock(_mutex);
            _idle.wait(lock, [this] { return _unfinished == 0; });
        }
    }

    bool OnWorkerThread() const { return std::this_thread::get_id() == _thread.get_id(); }

  private:
    void Run() {
        OnServiceWorkerThread() = true;
        std::unique_lock lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return _stopping || !_tasks.empty(); });
            if (_tasks.empty()) return;  // stopping and drained
            auto task = std::move(_tasks.front());
            _tasks.pop_front();
            lock.unlock();
            if (task) Guarded(_what, task);
            task = nullptr;  // what the task held goes before the next one runs
            lock.lock();
            if (--_unfinished == 0) _idle.notify_all();
        }
    }

    const std::string _what;
    std::mutex _mutex;
    std::condition_variable _wake, _idle;
    std::deque<std::function<void()>> _tasks;
    size_t _unfinished = 0;  // posted and not yet run to the end
    bool _stopping = false;
    std::thread _thread;
};
#endif

}  // namespace sdk
