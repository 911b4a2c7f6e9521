/*
 * Keeps a mutex-guarded queue of timed messages of which only the front one is on screen; Show and
 * Current first drop what has run out, so the queue moves on only when one of them is called.
 */
#include "sdk/java/Toasts.h"

#include <deque>
#include <mutex>

#include "engine/Time.h"
#include "engine/World.h"

namespace sdk::java::Toasts {

namespace {
std::mutex g_mutex;
std::deque<Message> g_queue;

float RealNow() {
    return engine::World::CurrentOrNull() ? engine::Time::RealtimeSinceStartup() : 0.0f;
}

// The caller holds g_mutex. The next message starts when the one before it ended, so late polling
// does not stretch the queue: two 2-second messages queued at 0 and polled at 3 leave the second
// with shownAt 2, due to go at 4.
void DropExpired(float now) {
    while (!g_queue.empty() && now >= g_queue.front().shownAt + g_queue.front().duration) {
        float end = g_queue.front().shownAt + g_queue.front().duration;
        g_queue.pop_front();
        if (!g_queue.empty()) g_queue.front().shownAt = end < now ? end : now;
    }
}
}  // namespace

void Show(std::string text, int length) {
    std::lock_guard lock(g_mutex);
    float now = RealNow();
    DropExpired(now);
    // Android's own lengths for the two constants.
    g_queue.push_back({std::move(text), now, length == LengthLong ? 3.5f : 2.0f});
}

std::optional<Message> Current(float now) {
    std::lock_guard lock(g_mutex);
    DropExpired(now);
    if (g_queue.empty()) return std::nullopt;
    return g_queue.front();
}

std::optional<Message> Current() {
    return Current(RealNow());
}

// Counts the message on screen too, and finished ones until the next Show or Current drops them.
int Pending() {
    std::lock_guard lock(g_mutex);
    return static_cast<int>(g_queue.size());
}

void Clear() {
    std::lock_guard lock(g_mutex);
    g_queue.clear();
}

}  // namespace sdk::java::Toasts
