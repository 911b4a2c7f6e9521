#pragma once
// The desktop services keep what they are sent as JSON lines under the data folder, one file
// per service, so that a session can be read back (and tests can check it).
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace sdk {

// Appends one compact line, whole or not at all, on the background writer (the caller never
// waits on the disk; lines land in the order sent, in line with the save); creates the folders
// on the way. A file that cannot be written (a full disk, a link or a folder in its place) loses
// the line, and the first failure of a file is one error line in the log. A service never fails
// the game.
void AppendJsonLine(const std::string& path, const nlohmann::ordered_json& line);
// The same at once, on the caller's thread; false when the line was not written.
bool WriteJsonLine(const std::string& path, std::string_view text);
// Files of recorded lines above this size are not read back.
constexpr size_t MaxJsonLinesFileBytes = 64 * 1024 * 1024;
// Every line that parses, once the lines sent before have landed; for tests and tools.
std::vector<nlohmann::json> ReadJsonLines(const std::string& path);
// Wall-clock time in UTC, "2026-12-23T02:30:00.123Z". A clock before year 0 or after 9999 shows
// the first or the last millisecond of those years.
std::string UtcTimestamp();
// The same for a time given as seconds and nanoseconds since 1970 (either may be negative).
std::string UtcTimestamp(int64_t seconds, int64_t nanoseconds);
// The start of every recorded line: {"ts": wall clock, "realtime": seconds since the game
// started (when a world runs, so that a headless session on its manual clock reads in game time)}.
nlohmann::ordered_json SessionStamp();

// The device's advertising identifier, kept in `analytics/advertising_id` under `dataDir` and
// made on first use (the file is written by the background writer: no caller waits on the
// disk); every service that reads it sees the same one. Safe from any thread.
std::string DeviceAdvertisingId(const std::string& dataDir);

}  // namespace sdk
