// The analytics outbox on disk: what a crash leaves is read back with its torn line set aside,
// the bounds drop the oldest and the counts survive a restart, delivered lines never come back
// once the outbox has emptied, and events the disk never took are counted when the game ends.
// And the rows themselves: typed columns, times the table can date, lines that are no rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <tuple>

#include "sdk/analytics/EventRow.h"
#include "sdk/analytics/Outbox.h"
#include "sdk/common/JsonLines.h"
#include "sdk/net/HttpClient.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

std::string Row(int i) {
    return R"({"event_id":")" + std::to_string(i) + R"("})";
}

std::string FileText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Outbox, ALineCutShortByACrashIsNotAnEventAndTheNextAppendStartsClean) {
    Kelvarro::Testing::TempDataDir dir;
    const fs::path path = dir.Path() / "outbox.jsonl";
    std::ofstream(path) << Row(1) << "\n"
                        << Row(2) << "\n"
                        << R"({"event_id":"3)";
    sdk::Outbox outbox(path.string());
    EXPECT_EQ(outbox.Count(), 2u);
    outbox.Append(Row(4));
    EXPECT_EQ(FileText(path), Row(1) + "\n" + Row(2) + "\n" + Row(4) + "\n");
    const auto batch = outbox.Peek(0, 10, 1 << 20);
    EXPECT_EQ(batch.lines, (std::vector<std::string>{Row(1), Row(2), Row(4)}));
    // The torn line is kept aside for a person to read, and counted.
    EXPECT_EQ(FileText(outbox.RejectedPath()), R"({"event_id":"3)"
                                               "\n");
    EXPECT_EQ(outbox.Counts().rejected, 1u);
}

TEST(Outbox, PastItsBoundsTheOldestGoAndTheCountSurvivesARestart) {
    Kelvarro::Testing::TempDataDir dir;
    const std::string path = (dir.Path() / "outbox.jsonl").string();
    {
        sdk::Outbox outbox(path, {.maxEvents = 10, .maxBytes = 1 << 20});
        for (int i = 1; i <= 11; ++i) outbox.Append(Row(i));
        EXPECT_EQ(outbox.Count(), 9u);  // nine tenths of the bound
        EXPECT_EQ(outbox.Dropped(), 2u);
    }
    sdk::Outbox again(path, {.maxEvents = 10, .maxBytes = 1 << 20});
    EXPECT_EQ(again.Dropped(), 2u);
    EXPECT_EQ(again.Peek(0, 1, 1 << 20).lines, std::vector<std::string>{Row(3)});
    // The byte bound counts the same way: three rows of 16 bytes with their newlines.
    sdk::Outbox small((dir.Path() / "small.jsonl").string(), {.maxEvents = 100, .maxBytes = 40});
    for (int i = 1; i <= 3; ++i) small.Append(Row(i));
    EXPECT_LE(small.Bytes(), 36u);
    EXPECT_EQ(small.Dropped(), 1u);
}

TEST(Outbox, DeliveredLinesLeaveForGoodAndLinesQueuedMeanwhileStay) {
    Kelvarro::Testing::TempDataDir dir;
    const std::string path = (dir.Path() / "outbox.jsonl").string();
    sdk::Outbox outbox(path);
    for (int i = 1; i <= 3; ++i) outbox.Append(Row(i));
    const auto batch = outbox.Peek(0, 2, 1 << 20);
    outbox.Append(Row(4));  // while the batch is on its way
    outbox.Remove(batch.last);
    EXPECT_EQ(outbox.Peek(0, 10, 1 << 20).lines, (std::vector<std::string>{Row(3), Row(4)}));
    // Until the rest is delivered too the file may still hold the first two (a crash sends them
    // again); once the outbox is empty, so is the file.
    outbox.Remove(outbox.Peek(0, 10, 1 << 20).last);
    EXPECT_EQ(outbox.Count(), 0u);
    EXPECT_EQ(FileText(path), "");
    EXPECT_EQ(sdk::Outbox(path).Count(), 0u);
}

TEST(Outbox, RefusedRowsMoveAsideAndEventsTheDiskNeverTookAreCountedAsLost) {
    Kelvarro::Testing::TempDataDir dir;
    const std::string path = (dir.Path() / "outbox.jsonl").string();
    {
        sdk::Outbox outbox(path);
        for (int i = 1; i <= 3; ++i) outbox.Append(Row(i));
        outbox.RejectOldest(1);
        EXPECT_EQ(outbox.Peek(0, 10, 1 << 20).lines, (std::vector<std::string>{Row(2), Row(3)}));
        EXPECT_EQ(FileText(path), Row(2) + "\n" + Row(3) + "\n");
        EXPECT_EQ(FileText(outbox.RejectedPath()), Row(1) + "\n");
        // The disk takes nothing more (a folder stands where the file was): two events live in
        // memory only, and are still sent from there while the game runs.
        fs::remove(path);
        fs::create_directory(path);
        outbox.Append(Row(4));
        outbox.Append(Row(5));
        EXPECT_EQ(outbox.Count(), 4u);
        outbox.Remove(outbox.Peek(0, 2, 1 << 20).last);  // 2 and 3, saved before, delivered
        outbox.Append(Row(6));
    }
    fs::remove(path);
    sdk::Outbox again(path);
    EXPECT_EQ(again.Count(), 0u);
    EXPECT_EQ(again.Counts().lost, 3u);  // 4, 5 and 6
    EXPECT_EQ(again.Counts().rejected, 1u);
}

TEST(Outbox, ADropCountOfTheFormerFileIsTakenOver) {
    Kelvarro::Testing::TempDataDir dir;
    const fs::path path = dir.Path() / "outbox.jsonl";
    std::ofstream(path.string() + ".dropped") << "17\n";
    EXPECT_EQ(sdk::Outbox(path.string()).Dropped(), 17u);
    EXPECT_FALSE(fs::exists(path.string() + ".dropped"));
    EXPECT_EQ(sdk::Outbox(path.string()).Dropped(), 17u);
}

// The table dates 1970 to 2105; the device's clock may say anything.
TEST(EventRow, ClocksOutsideWhatTheTableDatesAreHeldAtItsBoundsAndFlagged) {
    struct Case {
        int64_t seconds, nanoseconds, ms;
        bool clamped;
    };
    for (const Case& c : {
             Case{1704164645, 123456789, 1704164645123, false},
             Case{0, 0, 0, false},
             Case{-1, 999999999, 0, true},  // 1969
             Case{-315619200, 0, 0, true},  // 1960
             Case{4291747199, 999000000, sdk::EventTime::LastMs, false},
             Case{4291747200, 0, sdk::EventTime::LastMs, true},  // 2106
             Case{9300000000, 0, sdk::EventTime::LastMs, true},  // 2264, past 64-bit ns
             Case{INT64_MAX, 0, sdk::EventTime::LastMs, true},
         }) {
        const sdk::EventTime t = sdk::EventTime::FromClock(c.seconds, c.nanoseconds);
        EXPECT_EQ(t.ms, c.ms) << c.seconds;
        EXPECT_EQ(t.clamped, c.clamped) << c.seconds;
    }
}

TEST(EventRow, ParametersWithAColumnFillItWhenTheirValueFitsAndStayParametersOtherwise) {
    const std::vector<sdk::EventAnalytics::Parameter> parameters{{"level", "12"},
                                                                 {"result", "win"},
                                                                 {"duel_ms", "-5"},
                                                                 {"place", "shop"},
                                                                 {"price_micros", "1990000"},
                                                                 {"coins", "99999999999"},
                                                                 {"ad_format", "video"},
                                                                 {"name", "not the event's name"},
                                                                 {"mood", "fine"}};
    sdk::RowSource source;
    source.kind = "event";
    source.name = "level_end";
    source.parameters = &parameters;
    source.eventId = "e1";
    source.userId = "u";
    source.sessionId = "s";
    source.gameVersion = "1.0";
    source.platform = "linux";
    source.time = sdk::EventTime::FromClock(-20, 0);
    source.counts = {3, 2, 1};
    const auto row = nlohmann::json::parse(sdk::MakeRow(source));
    EXPECT_EQ(row["name"], "level_end");
    EXPECT_EQ(row["event_time"], "1970-01-01 00:00:00");
    EXPECT_EQ(row["event_ms"], 0);
    EXPECT_EQ(row["clock_clamped"], 1);
    EXPECT_EQ(row["level"], 12);
    EXPECT_EQ(row["result"], "win");
    EXPECT_EQ(row["placement"], "shop");
    EXPECT_EQ(row["price_micros"], 1990000);
    EXPECT_EQ(row["outbox_dropped"], 3);
    EXPECT_EQ(row["outbox_rejected"], 2);
    EXPECT_EQ(row["events_lost"], 1);
    for (const char* column : {"duel_ms", "coins", "ad_format", "mood"})
        EXPECT_FALSE(row.contains(column)) << column;
    EXPECT_EQ(nlohmann::json::parse(row["params"].get<std::string>()),
              (nlohmann::json{{"duel_ms", "-5"},
                              {"coins", "99999999999"},
                              {"ad_format", "video"},
                              {"name", "not the event's name"},
                              {"mood", "fine"}}));
    // What the game makes reads back as it is.
    EXPECT_EQ(sdk::CheckRow(sdk::MakeRow(source)), sdk::MakeRow(source));
}

TEST(EventRow, LinesReadBackAreRowsBroughtUpToDateOrNothing) {
    const std::string first =
        R"({"event_id":"a","event_ms":1704164645123,"kind":"event","name":"x","params":"{}",)"
        R"("user_id":"u","session_id":"s","game_version":"1","platform":"linux","outbox_dropped":0})";
    const auto upgraded = sdk::CheckRow(first);
    ASSERT_TRUE(upgraded);
    EXPECT_EQ(nlohmann::json::parse(*upgraded)["event_time"], "2024-01-02 03:04:05");
    const auto before1970 = sdk::CheckRow(R"({"event_id":"b","event_ms":-86400000})");
    ASSERT_TRUE(before1970);
    EXPECT_EQ(nlohmann::json::parse(*before1970),
              (nlohmann::json{{"event_id", "b"},
                              {"event_ms", 0},
                              {"event_time", "1970-01-01 00:00:00"},
                              {"clock_clamped", 1}}));
    // The last millisecond before 1970 and one past 2105 are held at the bounds too.
    for (const auto& [line, ms, time] :
         {std::tuple{R"({"event_id":"b","event_ms":-1})", int64_t{0}, "1970-01-01 00:00:00"},
          std::tuple{R"({"event_id":"b","event_ms":7258118400000})", sdk::EventTime::LastMs,
                     "2105-12-31 23:59:59"}}) {
        const auto held = sdk::CheckRow(line);
        ASSERT_TRUE(held) << line;
        const nlohmann::json row = nlohmann::json::parse(*held);
        EXPECT_EQ(row["event_ms"], ms) << line;
        EXPECT_EQ(row["event_time"], time) << line;
        EXPECT_EQ(row["clock_clamped"], 1) << line;
    }
    for (const char* line : {
             R"({"event_id":"c","shoe_size":9})",        // a member the table lacks
             R"({"event_id":"c","level":"3"})",          // a number as text
             R"({"event_id":"c","level":-3})",           // below an unsigned column
             R"({"event_id":"c","clock_clamped":300})",  // past its column
             R"({"event_id":"c","result":"draw"})",      // no such result
             R"({"event_id":"c","event_time":"2300-01-01 00:00:00"})",
             R"({"event_id":"c","event_time":"yesterday"})",
             R"({"event_id":7})",
             R"({"name":"no id"})",
             R"([1,2])",
             R"({"event_id":"c)",
         })
        EXPECT_FALSE(sdk::CheckRow(line)) << line;
}

TEST(HttpUrl, OnlyHttpAddressesAreFetchedAndTheLogNeverShowsWhatMayBeSecret) {
    struct Case {
        const char* url;
        bool http;
        const char* logged;
    };
    for (const Case& c : {
             Case{"http://127.0.0.1:8123/?query=INSERT", true, "http://127.0.0.1:8123"},
             Case{"HTTPS://studio.example/config.json", true, "https://studio.example"},
             Case{"https://user:secret@studio.example:8443/x?password=p", true,
                  "https://studio.example:8443"},
             Case{"http://", false, "http://"},
             Case{"http://:80/", false, "http://:80"},
             Case{"http://host/a b", false, "http://host"},
             Case{"file:///etc/passwd", false, "(not an http address)"},
             Case{"ftp://host/", false, "(not an http address)"},
             Case{"gopher://host/", false, "(not an http address)"},
             Case{"", false, "(not an http address)"},
         }) {
        EXPECT_EQ(sdk::IsHttpUrl(c.url), c.http) << c.url;
        EXPECT_EQ(sdk::UrlForLog(c.url), c.logged) << c.url;
    }
}

}  // namespace
