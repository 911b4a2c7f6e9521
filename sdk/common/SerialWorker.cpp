#include "sdk/common/SerialWorker.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace sdk {

namespace {
// Never destroyed: a worker may finish its last task while the program's statics go.
struct Outstanding {
    std::mutex mutex;
    std::condition_variable done;
    uint64_t tasks = 0;
};
Outstanding& Tasks() {
    static auto* outstanding = new Outstanding;
    return *outstanding;
}
std::atomic<bool> g_awaited{false};
}  // namespace

void SetServiceAnswersAwaited(bool awaited) {
    g_awaited = awaited;
}
bool ServiceAnswersAwaited() {
    return g_awaited;
}
bool& OnServiceWorkerThread() {
    thread_local bool onWorker = false;
    return onWorker;
}

void ServiceTaskPosted() {
    std::lock_guard lock(Tasks().mutex);
    ++Tasks().tasks;
}

void ServiceTaskFinished() {
    {
        std::lock_guard lock(Tasks().mutex);
        --Tasks().tasks;
    }
    Tasks().done.notify_all();
}

void WaitForServiceTasks() {
    std::unique_lock lock(Tasks().mutex);
    Tasks().done.wait(lock, [] { return Tasks().tasks == 0; });
}

}  // namespace sdk
