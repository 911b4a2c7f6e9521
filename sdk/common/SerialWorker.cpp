/*
 * Holds one program-wide atomic flag, and a mark per thread that starts false and is set through
 * its reference.
 */
#include "sdk/common/SerialWorker.h"

#include <atomic>

namespace sdk {

namespace {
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

}  // namespace sdk
