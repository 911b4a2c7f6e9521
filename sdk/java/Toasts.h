#pragma once
// Short on-screen messages, shown one after another like Android toasts. The window draws the
// current one; headless runs only have the log line written when a toast is shown.
#include <optional>
#include <string>

namespace sdk::java::Toasts {

inline constexpr int LengthShort = 0;  // Toast.LENGTH_SHORT
inline constexpr int LengthLong = 1;   // Toast.LENGTH_LONG

struct Message {
    std::string text;
    float shownAt = 0;   // real time since start, seconds
    float duration = 0;  // seconds on screen
};

// Queues `text`; `length` is LengthShort or LengthLong.
void Show(std::string text, int length);
// The message on screen at real time `now`, if any; messages whose time is over are dropped.
std::optional<Message> Current(float now);
// The message on screen now, on the current world's real time.
std::optional<Message> Current();
int Pending();
void Clear();

}  // namespace sdk::java::Toasts
