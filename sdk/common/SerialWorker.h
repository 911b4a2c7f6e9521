#pragma once
// One background thread that runs posted tasks in order. The local stand-ins of the outside
// services answer from it, the way their real counterparts answer from their own threads. A
// task that throws is logged as failed, with the worker's name, and the next task runs.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "sdk/common/Guarded.h"

namespace sdk {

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
        }
        _wake.notify_one();
    }

    bool OnWorkerThread() const { return std::this_thread::get_id() == _thread.get_id(); }

  private:
    void Run() {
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
        }
    }

    const std::string _what;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _tasks;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace sdk
