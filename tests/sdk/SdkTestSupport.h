#pragma once
// A bounded wait for answers from service worker threads.
#include <chrono>
#include <functional>
#include <thread>

namespace sdktest {

// Waits until `done` holds, for at most a few seconds; false if it never did.
inline bool WaitUntil(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace sdktest
