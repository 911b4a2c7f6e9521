#include "sdk/common/JsonLines.h"

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "engine/AtomicFile.h"
#include "engine/BackgroundWriter.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace sdk {

namespace {
// Never destroyed: the background writer may still write lines while the program's statics go.
std::mutex& FileMutex() {
    static auto* m = new std::mutex;
    return *m;
}

// Files that failed their last write, under FileMutex: a folder that cannot be written gets one
// log line per file, not one per event.
std::set<std::string>& FailingFiles() {
    static auto* failing = new std::set<std::string>;
    return *failing;
}

// Advertising ids not on disk (yet, or at all), under FileMutex, so that the services of one
// run still agree on the device's id.
std::map<std::string, std::string>& UnkeptIds() {
    static auto* ids = new std::map<std::string, std::string>;
    return *ids;
}
}  // namespace

bool WriteJsonLine(const std::string& path, std::string_view text) {
    std::lock_guard lock(FileMutex());
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (!engine::AppendLine(path, text)) {
        if (FailingFiles().insert(path).second)
            engine::Log::Error("services: cannot write " + path +
                               "; its lines are dropped until a write succeeds");
        return false;
    }
    FailingFiles().erase(path);
    return true;
}

void AppendJsonLine(const std::string& path, const nlohmann::ordered_json& line) {
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Every line is a job of its own (a key no other job has), so that none takes another's
    // place, and they land in the order they were sent, behind the save handed over before.
    static std::atomic<uint64_t> serial{0};
    engine::BackgroundWriter::Shared().Submit(
        "line " + std::to_string(serial.fetch_add(1)) + " of " + path,
        [path, text = std::move(text)] { WriteJsonLine(path, text); });
}

std::vector<nlohmann::json> ReadJsonLines(const std::string& path) {
    engine::BackgroundWriter::Shared().Wait();  // what was sent before has landed
    std::vector<nlohmann::json> lines;
    std::lock_guard lock(FileMutex());
    const engine::ReadResult file = engine::ReadFileLimited(path, MaxJsonLinesFileBytes);
    if (file.status != engine::ReadStatus::Ok) return lines;
    std::istringstream in(file.content);
    for (std::string text; std::getline(in, text);) {
        auto j = nlohmann::json::parse(text, nullptr, false);
        if (!j.is_discarded()) lines.push_back(std::move(j));
    }
    return lines;
}

std::string UtcTimestamp(int64_t seconds, int64_t nanoseconds) {
    // Whole seconds and a fraction from 0 up, so that a time before 1970 reads forward.
    seconds += nanoseconds / 1000000000;
    nanoseconds %= 1000000000;
    if (nanoseconds < 0) {
        nanoseconds += 1000000000;
        --seconds;
    }
    // Four digits of year, as the format has: a clock outside them shows the first or the last
    // moment they hold.
    constexpr int64_t first = -62167219200;  // 0000-01-01T00:00:00Z
    constexpr int64_t last = 253402300799;   // 9999-12-31T23:59:59Z
    if (seconds < first) {
        seconds = first;
        nanoseconds = 0;
    } else if (seconds > last) {
        seconds = last;
        nanoseconds = 999999999;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(nanoseconds / 1000000));
    return buf;
}

std::string UtcTimestamp() {
    // The system clock in seconds and nanoseconds: a count of nanoseconds in 64 bits would run
    // out in 2262.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return UtcTimestamp(now.tv_sec, now.tv_nsec);
}

nlohmann::ordered_json SessionStamp() {
    nlohmann::ordered_json line = {{"ts", UtcTimestamp()}};
    if (engine::World::CurrentOrNull()) line["realtime"] = engine::Time::RealtimeSinceStartup();
    return line;
}

std::string DeviceAdvertisingId(const std::string& dataDir) {
    const std::filesystem::path path =
        std::filesystem::path(dataDir) / "analytics" / "advertising_id";
    std::unique_lock lock(FileMutex());
    {
        const engine::ReadResult file = engine::ReadFileLimited(path.string(), 4096);
        const std::string id = file.content.substr(0, file.content.find('\n'));
        if (file.status == engine::ReadStatus::Ok && id.size() == 36) return id;
    }
    if (auto it = UnkeptIds().find(path.string()); it != UnkeptIds().end()) return it->second;
    std::string id = engine::Random::NewIdentifier();
    // Known from here on to every caller; the file is made by the background writer, so that
    // no caller (the ad SDK asks on the main thread) waits for it to reach the disk.
    UnkeptIds()[path.string()] = id;
    lock.unlock();  // a build without threads runs the job right here
    engine::BackgroundWriter::Shared().Submit(path.string(), [path, id] {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (!engine::ReplaceFileAtomically(path.string(), id + "\n")) {
            engine::Log::Error("services: cannot keep the advertising id in " + path.string());
            return;
        }
        std::lock_guard lock(FileMutex());
        UnkeptIds().erase(path.string());  // the file says it now
    });
    return id;
}

}  // namespace sdk
