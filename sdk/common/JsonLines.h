#pragma once
// The desktop services keep what they are sent as JSON lines under the data folder, one file
// per service, so that a session can be read back (and tests can check it).
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace sdk {

// Appends one compact line, whole or not at all; creates the folders on the way. False when the
// file cannot be written (a full disk, a link or a folder in its place): the line is dropped,
// and the first failure of a file is one error line in the log. A service never fails the game.
bool AppendJsonLine(const std::string& path, const nlohmann::ordered_json& line);
// Files of recorded lines above this size are not read back.
constexpr size_t MaxJsonLinesFileBytes = 64 * 1024 * 1024;
// Every line that parses; for tests and tools.
std::vector<nlohmann::json> ReadJsonLines(const std::string& path);
// Wall-clock time in UTC, "2026-12-23T02:30:00.123Z".
std::string UtcTimestamp();
// The start of every recorded line: {"ts": wall clock, "realtime": seconds since the game
// started (when a world runs, so that a headless session on its manual clock reads in game time)}.
nlohmann::ordered_json SessionStamp();

// The device's advertising identifier, kept in `analytics/advertising_id` under `dataDir` and
// made on first use; every service that reads it sees the same one. Safe from any thread.
std::string DeviceAdvertisingId(const std::string& dataDir);

}  // namespace sdk
