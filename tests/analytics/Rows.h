// What a device kept and what reached the table, for tests that compare the two.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sdk/common/JsonLines.h"
#include "tests/analytics/ClickHouse.h"

namespace Kelvarro::Testing {

// Every event id the device's local lines hold, with its name.
inline std::map<std::string, std::string> LocalEvents(const std::filesystem::path& data) {
    std::map<std::string, std::string> ids;
    for (const char* file : {"analytics/events.jsonl", "analytics/design.jsonl"})
        for (auto& line : sdk::ReadJsonLines((data / file).string())) {
            if (!line.contains("id")) continue;
            std::string name = line.contains("event")     ? line["event"].get<std::string>()
                               : line.contains("eventId") ? line["eventId"].get<std::string>()
                                                          : line["kind"].get<std::string>();
            ids[line["id"].get<std::string>()] = name;
        }
    return ids;
}

inline std::string DeviceId(const std::filesystem::path& data) {
    std::ifstream in(data / "analytics/advertising_id");
    std::string id;
    std::getline(in, id);
    return id;
}

// ClickHouse writes 64-bit numbers as JSON strings and smaller ones as numbers.
inline uint64_t Number(const nlohmann::json& v) {
    return v.is_string() ? std::stoull(v.get<std::string>()) : v.get<uint64_t>();
}

inline const std::string Program = KELVARRO_BINARY_DIR "/kelvarro";

// Debian's libfaketime (scripts/deps.sh installs faketime).
inline const std::string FakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// The words before a program that runs it with its wall clock starting at `when` (UTC, "YYYY-MM-DD
// hh:mm:ss"), as a player sets a phone's clock; its clock since start-up stays the machine's.
// The library itself, not the faketime command: a signal for the program must reach it.
inline std::vector<std::string> WithClock(const std::string& when) {
    return {"env",
            "TZ=UTC",
            "LD_PRELOAD=" + FakeTimeLibrary,
            "FAKETIME=@" + when,
            "FAKETIME_DONT_FAKE_MONOTONIC=1",
            "ASAN_OPTIONS=verify_asan_link_order=0"};
}

struct TableRows {
    std::map<std::string, std::string> final;  // event id -> name, each id once
    int64_t raw = 0;                           // rows before merging copies
};

// The device's rows in kelvarro.events.
inline TableRows RowsOf(const std::string& device) {
    ClickHouse& server = ClickHouse::Shared();
    TableRows rows;
    const std::string where = " FROM kelvarro.events WHERE user_id = '" + device + "'";
    for (auto& r : server.Select(
             "SELECT event_id, name FROM kelvarro.events FINAL WHERE user_id = '" + device + "'")) {
        const bool fresh = rows.final.emplace(r["event_id"], r["name"]).second;
        EXPECT_TRUE(fresh) << "counted twice with FINAL: " << r["event_id"];
    }
    auto count = server.Select("SELECT count() AS n" + where);
    if (!count.empty()) rows.raw = static_cast<int64_t>(Number(count[0]["n"]));
    return rows;
}

// A headless session of the built-in player that delivers to `url` (the test's server when
// empty).
inline std::vector<std::string> PlayArgs(const std::filesystem::path& data, int levels,
                                         uint64_t seed, std::string url = {}) {
    return {Program,
            "--headless",
            "--autoplay",
            "--levels",
            std::to_string(levels),
            "--data-dir",
            data.string(),
            "--seed",
            std::to_string(seed),
            "--ad-fill",
            "0.8",
            "--analytics-url",
            url.empty() ? ClickHouse::Shared().InsertUrl() : url};
}

}  // namespace Kelvarro::Testing
