// The events table's life on a studio's server: a table of the first form moved into the current
// one by scripts/migrate-events-table.py, and the two ways old rows go (a month dropped whole,
// one player's rows deleted), as docs/analytics.md gives them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/analytics/ClickHouse.h"
#include "tests/analytics/Rows.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

namespace fs = std::filesystem;

// The table as the game's first delivery made it.
constexpr const char* FirstForm = R"(CREATE TABLE first.events (
    event_id String, event_ms UInt64,
    event_time DateTime MATERIALIZED toDateTime(intDiv(event_ms, 1000)),
    kind String, name String, params String, user_id String, session_id String,
    game_version String, platform String, outbox_dropped UInt64)
ENGINE = ReplacingMergeTree() PARTITION BY toYYYYMM(event_time) ORDER BY event_id)";

std::string Row(const std::string& id, uint64_t ms, const std::string& name,
                const std::string& params, const std::string& user) {
    return R"({"event_id":")" + id + R"(","event_ms":)" + std::to_string(ms) +
           R"(,"kind":"event","name":")" + name + R"(","params":")" + params + R"(","user_id":")" +
           user + R"(","session_id":"s","game_version":"1","platform":"linux","outbox_dropped":0})";
}

std::string Migrate(const std::string& extra = {}) {
    TempDataDir dir;
    const std::string log = (dir.Path() / "migrate.log").string();
    std::vector<std::string> args{
        "python3",    KELVARRO_SOURCE_DIR "/scripts/migrate-events-table.py",
        "--url",      ClickHouse::Shared().InsertUrl(),
        "--database", "first"};
    if (!extra.empty()) args.push_back(extra);
    const int status = RunProgram(args, log);
    const std::string text = ReadText(log);
    EXPECT_EQ(status, 0) << text;
    return text;
}

TEST(Table, TheFirstFormMovesInAndOldMonthsAndAPlayersRowsCanGo) {
    ClickHouse& server = ClickHouse::Shared();
    ASSERT_TRUE(server.Run("CREATE DATABASE IF NOT EXISTS first"));
    ASSERT_TRUE(server.Run(FirstForm));
    // January and February 2024, a clock of 2200 and a retried copy.
    ASSERT_TRUE(server.Insert(
        "first.events",
        Row("a", 1704164645123, "level_end", R"({\"level\":\"3\",\"result\":\"win\"})", "ann") +
            "\n" +
            Row("b", 1706900000000, "ad_rw_shown", R"({\"place\":\"double_coins\"})", "ann") +
            "\n" + Row("c", 7258118400000, "level_start", R"({\"level\":\"9\"})", "bob") + "\n" +
            Row("a", 1704164645123, "level_end", R"({\"level\":\"3\",\"result\":\"win\"})", "ann") +
            "\n"));

    EXPECT_NE(Migrate().find("4 rows of the first form moved in"),
              std::string::npos);  // the copy too
    const auto rows = server.Select(
        "SELECT event_id, toString(event_time) AS t, clock_clamped AS c, level, "
        "toString(result) AS r, placement, toYYYYMM(received_at) AS month FROM first.events "
        "FINAL ORDER BY event_id");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["t"], "2024-01-02 03:04:05");
    EXPECT_EQ(Number(rows[0]["level"]), 3u);
    EXPECT_EQ(rows[0]["r"], "win");
    EXPECT_EQ(Number(rows[0]["month"]),
              202401u);  // received when it happened: the first form kept no time
    EXPECT_EQ(rows[1]["placement"], "double_coins");
    EXPECT_EQ(Number(rows[1]["month"]), 202402u);
    EXPECT_EQ(rows[2]["t"], "2105-12-31 23:59:59");
    EXPECT_EQ(Number(rows[2]["c"]), 1u);
    // The old table waits to be looked at; a second run finds the work done.
    EXPECT_EQ(server.Select("SELECT count() AS n FROM first.events_v1").size(), 1u);
    EXPECT_NE(Migrate().find("already in the current form"), std::string::npos);
    EXPECT_NE(Migrate("--drop-old").find("events_v1: dropped"), std::string::npos);
    // A build of the first form still in the field is not refused.
    ASSERT_TRUE(
        server.Insert("first.events", Row("d", 1706900000000, "level_start", "{}", "cy") + "\n"));

    // Old months go whole; one player's rows go by a mutation.
    ASSERT_TRUE(server.Run("ALTER TABLE first.events DROP PARTITION 202401"));
    ASSERT_TRUE(server.Run("ALTER TABLE first.events DELETE WHERE user_id = 'bob'"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!server.Select("SELECT 1 FROM system.mutations WHERE database = 'first' AND NOT is_done")
                .empty() &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    const auto left = server.Select("SELECT event_id FROM first.events FINAL ORDER BY event_id");
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0]["event_id"], "b");
    EXPECT_EQ(left[1]["event_id"], "d");
}

}  // namespace
}  // namespace Kelvarro::Testing
