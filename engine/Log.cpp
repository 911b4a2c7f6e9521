/*
 * Sends a line either to the newest LogCapture or, if it reaches the minimum level, to standard
 * error. Captures form a chain through _previous, and g_logMutex guards its head. A capture's own
 * mutex guards its entries, so they can be read while other threads log.
 */
#include "engine/Log.h"

#include <atomic>
#include <cstdio>

namespace engine {

namespace {
std::mutex g_logMutex;
LogCapture* g_capture = nullptr;
std::atomic<int> g_minimum{0};
const char* LevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}
}  // namespace

namespace Log {
void Info(std::string_view m) {
    Write(LogLevel::Info, m);
}
void Warning(std::string_view m) {
    Write(LogLevel::Warning, m);
}
void Error(std::string_view m) {
    Write(LogLevel::Error, m);
}
void SetMinimumLevel(LogLevel level) {
    g_minimum = static_cast<int>(level);
}

void Write(LogLevel level, std::string_view message) {
    std::lock_guard lock(g_logMutex);
    // The capture comes before the level check, so it also gets lines that SetMinimumLevel would
    // drop.
    if (g_capture) {
        std::lock_guard inner(g_capture->_mutex);
        g_capture->_entries.push_back({level, std::string(message)});
        return;
    }
    if (static_cast<int>(level) < g_minimum) return;
    // A string_view need not end in a zero byte, hence the explicit length.
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()),
                 message.data());
}
}  // namespace Log

LogCapture::LogCapture() {
    std::lock_guard lock(g_logMutex);
    _previous = g_capture;
    g_capture = this;
}

// Puts back the capture that was current at construction, so nested captures must end in reverse
// order: B made inside A goes first and hands back to A.
LogCapture::~LogCapture() {
    std::lock_guard lock(g_logMutex);
    g_capture = _previous;
}

std::vector<LogEntry> LogCapture::Entries() const {
    std::lock_guard lock(_mutex);
    return _entries;
}

int LogCapture::Count(LogLevel level, std::string_view containing) const {
    std::lock_guard lock(_mutex);
    int n = 0;
    for (auto& e : _entries)
        if (e.level == level && e.message.find(containing) != std::string::npos) ++n;
    return n;
}

int LogCapture::Count(std::string_view containing) const {
    std::lock_guard lock(_mutex);
    int n = 0;
    for (auto& e : _entries)
        if (e.message.find(containing) != std::string::npos) ++n;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(_mutex);
    _entries.clear();
}

}  // namespace engine
