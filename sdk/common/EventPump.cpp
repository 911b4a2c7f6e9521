#include "sdk/common/EventPump.h"

namespace sdk {

void EventQueue::Post(std::function<void()> event) {
    std::lock_guard lock(_mutex);
    _queue.push_back(std::move(event));
}

void EventQueue::DispatchPending() {
    std::deque<std::function<void()>> due;
    {
        std::lock_guard lock(_mutex);
        due.swap(_queue);
    }
    while (!due.empty()) {
        std::function<void()> event = std::move(due.front());
        due.pop_front();
        try {
            if (event) event();
        } catch (...) {
            // A listener that throws must not cost the game the events behind it.
            std::lock_guard lock(_mutex);
            _queue.insert(_queue.begin(), std::make_move_iterator(due.begin()),
                          std::make_move_iterator(due.end()));
            throw;
        }
    }
}

}  // namespace sdk
