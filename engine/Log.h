#pragma once
// Levelled log. Lines go to standard error unless a capture is installed (tests).
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string message;
};

namespace Log {
void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
void Write(LogLevel level, std::string_view message);
// Lines below this level are dropped (the default shows everything).
void SetMinimumLevel(LogLevel level);
}  // namespace Log

// While alive, collects every log line instead of printing it.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    int Count(LogLevel level, std::string_view containing = {}) const;
    int Count(std::string_view containing) const;
    void Clear();

  private:
    friend void Log::Write(LogLevel, std::string_view);
    mutable std::mutex _mutex;
    std::vector<LogEntry> _entries;
    LogCapture* _previous;
};

}  // namespace engine
