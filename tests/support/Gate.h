#pragma once
// Holds a thread at a known point until the test lets it go: the thread calls Pass, the test
// waits until it is there, looks at what the other threads see meanwhile, then opens. Once open,
// every later Pass goes straight through. No sleeps, no time limits.
#include <condition_variable>
#include <mutex>

namespace Kelvarro::Testing {

class Gate {
  public:
    void Pass() {
        std::unique_lock lock(_mutex);
        _entered = true;
        _changed.notify_all();
        _changed.wait(lock, [this] { return _open; });
    }
    void WaitUntilEntered() {
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [this] { return _entered; });
    }
    void Open() {
        {
            std::lock_guard lock(_mutex);
            _open = true;
        }
        _changed.notify_all();
    }

  private:
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _entered = false, _open = false;
};

}  // namespace Kelvarro::Testing
