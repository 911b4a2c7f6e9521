#include "sdk/common/JsonLines.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "engine/AtomicFile.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace sdk {

namespace {
std::mutex& FileMutex() {
    static std::mutex m;
    return m;
}

// Files that failed their last write, under FileMutex: a folder that cannot be written gets one
// log line per file, not one per event.
std::set<std::string>& FailingFiles() {
    static std::set<std::string> failing;
    return failing;
}

// Advertising ids that could not be kept on disk, under FileMutex, so that the services of one
// run still agree on the device's id.
std::map<std::string, std::string>& UnkeptIds() {
    static std::map<std::string, std::string> ids;
    return ids;
}
}  // namespace

bool AppendJsonLine(const std::string& path, const nlohmann::ordered_json& line) {
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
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

std::vector<nlohmann::json> ReadJsonLines(const std::string& path) {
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

std::string UtcTimestamp() {
    auto now = std::chrono::system_clock::now();
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms));
    return buf;
}

nlohmann::ordered_json SessionStamp() {
    nlohmann::ordered_json line = {{"ts", UtcTimestamp()}};
    if (engine::World::CurrentOrNull()) line["realtime"] = engine::Time::RealtimeSinceStartup();
    return line;
}

std::string DeviceAdvertisingId(const std::string& dataDir) {
    const std::filesystem::path path =
        std::filesystem::path(dataDir) / "analytics" / "advertising_id";
    std::lock_guard lock(FileMutex());
    {
        const engine::ReadResult file = engine::ReadFileLimited(path.string(), 4096);
        const std::string id = file.content.substr(0, file.content.find('\n'));
        if (file.status == engine::ReadStatus::Ok && id.size() == 36) return id;
    }
    if (auto it = UnkeptIds().find(path.string()); it != UnkeptIds().end()) return it->second;
    std::string id = engine::Random::NewIdentifier();
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (!engine::ReplaceFileAtomically(path.string(), id + "\n")) {
        engine::Log::Error("services: cannot keep the advertising id in " + path.string());
        UnkeptIds()[path.string()] = id;
    }
    return id;
}

}  // namespace sdk
