// What a phone does to its telemetry, against the real server: purchases in their typed
// columns, clocks set before 1970 and past 2105, a row the server refuses in the middle of a
// backlog, a 20 KB/s uplink across sessions, a full disk while the server is down, no thread
// to be had, and standard error kept for the game's own warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include "core/GameManager.h"
#include "engine/GameObject.h"
#include "sdk/Services.h"
#include "sdk/analytics/AnalyticsDelivery.h"
#include "sdk/store/StoreSimulator.h"
#include "services/Purchases.h"
#include "services/StorePrices.h"
#include "tests/analytics/ClickHouse.h"
#include "tests/analytics/Rows.h"
#include "tests/analytics/SlowLink.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

namespace fs = std::filesystem;

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A session's delivery, made and ended in the test.
std::unique_ptr<sdk::AnalyticsDelivery> Session(const fs::path& data, const std::string& url,
                                                double timeoutSeconds = 5, size_t batch = 500) {
    sdk::AnalyticsDeliverySettings settings;
    settings.url = url;
    settings.dataDir = data.string();
    settings.gameVersion = "test";
    settings.platform = "linux";
    settings.timeoutSeconds = timeoutSeconds;
    settings.batchEvents = batch;
    settings.flushSeconds = 0.05;
    settings.firstBackoffSeconds = 0.05;
    settings.maxBackoffSeconds = 0.2;
    settings.finalFlushSeconds = 0.5;
    return std::make_unique<sdk::AnalyticsDelivery>(settings, sdk::MakeCurlHttpClient());
}

void QueueLevels(sdk::AnalyticsDelivery& delivery, int n, const char* result = "win") {
    for (int i = 0; i < n; ++i)
        delivery.Queue(sdk::AnalyticsDelivery::Kind::Event, "level_end",
                       {{"level", std::to_string(i + 1)}, {"result", result}, {"duel_ms", "8125"}},
                       true);
}

// Nowhere: the server of a phone without a connection.
const std::string Unreachable =
    "http://127.0.0.1:1/?query=INSERT%20INTO%20kelvarro.events%20FORMAT%20JSONEachRow";

// The store's two answers, bought through the game's own purchases and delivered: the rows hold
// the product, the price in micros, the currency and the order id in columns of their own.
TEST(StudioRows, PurchasesArriveWithTheirPriceCurrencyAndOrder) {
    ClickHouse& server = ClickHouse::Shared();
    TempDataDir dir;
    sdk::Services::Clear();
    std::shared_ptr<sdk::AnalyticsDelivery> delivery = Session(dir.Path(), server.InsertUrl());
    sdk::Services::Set<sdk::EventAnalytics>(sdk::MakeDeliveringEventAnalytics(delivery));
    sdk::Services::Set<sdk::DesignAnalytics>(sdk::MakeDeliveringDesignAnalytics(delivery));
    sdk::StoreSimulatorSettings store;
    store.products = StorePrices::Load(KELVARRO_SOURCE_DIR "/assets/store.json").value();
    store.declineRate = 1;
    auto simulator = std::make_unique<sdk::StoreSimulator>(store);
    sdk::StoreSimulator* shop = simulator.get();
    sdk::Services::Set<sdk::Store>(std::move(simulator));
    {
        TestWorld world;
        engine::GameObject::Create("GameManager")->AddComponent<GameManager>()->SetEnabled(false);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!GameManager::AnalyticsReady() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        ASSERT_TRUE(GameManager::AnalyticsReady());
        Purchases& purchases = *Purchases::Instance();
        purchases.Init();
        purchases.Buy("no_ads");
        shop->Confirm();  // declined
        world.Frame(2);
        shop->Settings().declineRate = 0;
        purchases.Buy("no_ads");
        shop->Confirm();
        world.Frame(2);
    }
    ASSERT_TRUE(delivery->WaitUntilDelivered(30));
    const std::string device = sdk::DeviceAdvertisingId(dir.Path().string());
    sdk::Services::Clear();
    delivery.reset();
    const auto rows = server.Select(
        "SELECT name, product, price_micros, currency, order_id, reason FROM kelvarro.events "
        "FINAL WHERE user_id = '" +
        device + "' AND kind = 'event' AND name LIKE 'iap_%'");
    std::multiset<std::string> names;
    for (const auto& row : rows) {
        names.insert(row["name"].get<std::string>());
        EXPECT_EQ(row["product"], "no_ads");
        EXPECT_EQ(Number(row["price_micros"]), 1990000u);
        EXPECT_EQ(row["currency"], "USD");
        EXPECT_EQ(row["reason"], row["name"] == "iap_failed" ? "declined" : "");
        EXPECT_EQ(row["order_id"] != "", row["name"] == "iap_succeeded") << row;
    }
    EXPECT_EQ(names, (std::multiset<std::string>{"iap_started", "iap_started", "iap_failed",
                                                 "iap_succeeded"}));
}

// A clock set to 1969, then one set to 2200, then a right one: every event of the three
// sessions arrives once, the first two dated at the table's bounds and flagged, and nothing is
// refused. Before, the 1969 session's negative times were refused and held back every later
// session's events.
TEST(StudioRows, ClocksBefore1970AndPast2105AreHeldAtTheBoundsAndTheRightOneFollows) {
    ASSERT_TRUE(fs::exists(Program)) << "build the program first: " << Program;
    ASSERT_TRUE(fs::exists(FakeTimeLibrary)) << "no " << FakeTimeLibrary << ": run make deps";
    ClickHouse::Shared();
    TempDataDir dir;
    const fs::path data = dir.Path() / "game";
    const std::string log = (dir.Path() / "runs.log").string();
    std::vector<size_t> sessionEvents;
    for (const char* clock : {"1969-07-20 20:17:00", "2200-01-01 12:00:00", ""}) {
        std::vector<std::string> args = PlayArgs(data, 2, 3);
        if (*clock) {
            const auto faked = WithClock(clock);
            args.insert(args.begin(), faked.begin(), faked.end());
        }
        const size_t before = LocalEvents(data).size();
        ASSERT_EQ(RunProgram(args, log), 0) << ReadText(log);
        sessionEvents.push_back(LocalEvents(data).size() - before);
    }
    const std::string device = DeviceId(data);
    const TableRows table = RowsOf(device);
    EXPECT_EQ(table.final, LocalEvents(data));
    const auto byTime = ClickHouse::Shared().Select(
        "SELECT toUnixTimestamp(event_time) AS t, count() AS n FROM kelvarro.events FINAL "
        "WHERE user_id = '" +
        device + "' AND clock_clamped = 1 GROUP BY t ORDER BY t");
    ASSERT_EQ(byTime.size(), 2u);
    EXPECT_EQ(Number(byTime[0]["t"]), 0u);  // 1970-01-01 00:00:00
    EXPECT_EQ(Number(byTime[0]["n"]), sessionEvents[0]);
    EXPECT_EQ(Number(byTime[1]["t"]), 4291747199u);  // 2105-12-31 23:59:59
    EXPECT_EQ(Number(byTime[1]["n"]), sessionEvents[1]);
    EXPECT_FALSE(fs::exists(data / "analytics/outbox.rejected.jsonl"));
}

// A backlog of 300 rows left by a session without a connection, the 150th of which the
// server refuses (its table knows no lost level): the next session delivers the other 299,
// sets that one aside and counts it on the rows that follow.
TEST(Delivery, ARefusedRowInTheMiddleOfABacklogHoldsNothingBack) {
    ClickHouse& server = ClickHouse::Shared();
    ASSERT_TRUE(
        server.Run("CREATE TABLE IF NOT EXISTS kelvarro.events_without_losses AS kelvarro.events"));
    ASSERT_TRUE(
        server.Run("ALTER TABLE kelvarro.events_without_losses MODIFY COLUMN result "
                   "Enum8('' = 0, 'win' = 1)"));
    TempDataDir dir;
    {
        auto offline = Session(dir.Path(), Unreachable);
        QueueLevels(*offline, 149);
        QueueLevels(*offline, 1, "lose");
        QueueLevels(*offline, 150);
        offline->WaitUntilQueued();
    }
    const std::string device = sdk::DeviceAdvertisingId(dir.Path().string());
    {
        auto online = Session(dir.Path(), server.InsertUrlFor("kelvarro.events_without_losses"));
        ASSERT_TRUE(online->WaitUntilDelivered(60));
        QueueLevels(*online, 1);
        ASSERT_TRUE(online->WaitUntilDelivered(60));
        EXPECT_EQ(online->GetStats().counts.rejected, 1u);
    }
    const auto rows = server.Select(
        "SELECT count() AS n, max(outbox_rejected) AS rejected FROM "
        "kelvarro.events_without_losses FINAL WHERE user_id = '" +
        device + "'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Number(rows[0]["n"]), 300u);
    EXPECT_EQ(Number(rows[0]["rejected"]), 1u);
    const auto refused =
        sdk::ReadJsonLines((dir.Path() / "analytics/outbox.rejected.jsonl").string());
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0]["result"], "lose");
}

// Through a 20 KB/s uplink a batch of 100 rows (some 30 KB) needs 1.5 s, past a base limit of
// 1 s. A backlog of 200 rows goes in two sessions through the link: every row arrives once and
// no exchange runs out of time. Before, each try of a whole batch ran out of time and was sent
// again unchanged, and nothing arrived.
TEST(Delivery, ABacklogCrossesASlowLinkAcrossSessions) {
    ClickHouse& server = ClickHouse::Shared();
    SlowLink link(server.Port(), 20 * 1024);
    ASSERT_TRUE(link.Up());
    TempDataDir dir;
    {
        auto offline = Session(dir.Path(), Unreachable, 1, 100);
        QueueLevels(*offline, 200);
        offline->WaitUntilQueued();
    }
    uint64_t timeouts = 0;
    {
        // The player stops once the first batch is in, the second one on its way.
        auto slow = Session(dir.Path(), link.InsertUrl(), 1, 100);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (slow->GetStats().delivered < 100 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        timeouts += slow->GetStats().timeouts;
    }
    {
        auto slow = Session(dir.Path(), link.InsertUrl(), 1, 100);
        slow->WaitUntilDelivered(30);
        timeouts += slow->GetStats().timeouts;
    }
    const std::string device = sdk::DeviceAdvertisingId(dir.Path().string());
    EXPECT_EQ(timeouts, 0u);
    EXPECT_EQ(RowsOf(device).final.size(), 200u);
    EXPECT_TRUE(sdk::ReadJsonLines((dir.Path() / sdk::OutboxFile).string()).empty());
}

// The disk takes nothing more for the outbox while the server cannot be reached: the session's
// events live in memory only and end with the game. The next session counts every one of them
// on its rows, and the player's log says so once.
TEST(Delivery, EventsAFullDiskLostWhileTheServerWasDownAreCountedOnTheNextRows) {
    ASSERT_TRUE(fs::exists(Program)) << "build the program first: " << Program;
    ClickHouse::Shared();
    TempDataDir dir;
    const fs::path data = dir.Path() / "game";
    ASSERT_EQ(RunProgram(PlayArgs(data, 1, 1), (dir.Path() / "first.log").string()), 0);
    const auto first = LocalEvents(data);

    ProgramOptions full;
    full.args = {"--headless", "--autoplay",  "--levels",        "2",
                 "--data-dir", data.string(), "--analytics-url", Unreachable};
    full.faults = true;
    full.env = {{"KELVARRO_FAULTS", "write:/analytics/outbox:ENOSPC"}};
    full.outputs = dir.Path();
    full.name = "full";
    const ProgramRun run = StartProgram(full);
    const ProgramEnd end = WaitProgram(run);
    ASSERT_TRUE(end.exited && end.code == 0) << Describe(end) << ReadText(run.err);
    const size_t lost = LocalEvents(data).size() - first.size();
    ASSERT_GT(lost, 10u);
    const std::string err = ReadText(run.err);
    EXPECT_EQ(Count(err, "could not be written to the outbox before the game ended"), 1u) << err;
    EXPECT_NE(err.find(std::to_string(lost) + " events"), std::string::npos) << err;

    ASSERT_EQ(RunProgram(PlayArgs(data, 1, 2), (dir.Path() / "last.log").string()), 0);
    const std::string device = DeviceId(data);
    const auto rows = ClickHouse::Shared().Select(
        "SELECT min(events_lost) AS lost FROM kelvarro.events FINAL WHERE user_id = '" + device +
        "' AND events_lost > 0");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Number(rows[0]["lost"]), lost);
    EXPECT_EQ(RowsOf(device).final.size(), LocalEvents(data).size() - lost);
}

// No thread can be made: the game plays on with its local files, and one line says why the
// studio gets nothing this session. Before, the game stopped at start.
TEST(Delivery, WithoutAThreadForTheDeliveryTheGamePlaysOnWithLocalFiles) {
    TempDataDir dir;
    ProgramOptions options;
    options.args = {"--headless",      "--autoplay",
                    "--levels",        "1",
                    "--data-dir",      (dir.Path() / "game").string(),
                    "--analytics-url", Unreachable};
    options.faults = true;
    options.env = {{"KELVARRO_FAULTS", "pthread_create::EAGAIN"}};
    options.outputs = dir.Path();
    const ProgramRun run = StartProgram(options);
    const ProgramEnd end = WaitProgram(run);
    const std::string err = ReadText(run.err);
    ASSERT_TRUE(end.exited && end.code == 0) << Describe(end) << err;
    EXPECT_EQ(Count(err, "analytics: no thread for the delivery"), 1u) << err;
    std::multiset<std::string> events;
    for (auto& line : sdk::ReadJsonLines((dir.Path() / "game/analytics/events.jsonl").string()))
        events.insert(line.value("event", ""));
    EXPECT_EQ(events.count("level_end"), 1u);
    EXPECT_EQ(events.count("session_end"), 1u);
}

// Quieting the sound library's start-up must leave the game's standard error alone: a delivery
// warning written from another thread meanwhile went to /dev/null.
TEST(Delivery, StandardErrorIsNeverPointedElsewhere) {
    TempDataDir dir;
    const fs::path trace = dir.Path() / "dup.trace";
    const std::string log = (dir.Path() / "window.log").string();
    // The window run opens the sound device; strace notes every descriptor it moves.
    const int status = RunProgram(
        {"env", "SDL_VIDEODRIVER=offscreen", "ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-qq",
         "-e", "trace=execve,dup2,dup3", "-o", trace.string(), Program, "--frames", "3",
         "--data-dir", (dir.Path() / "game").string(), "--analytics-url", Unreachable},
        log);
    const std::string err = ReadText(log);
    // strace notes the program's start at least, where it can trace at all.
    if (ReadText(trace).find("execve(") == std::string::npos)
        GTEST_SKIP() << "strace cannot trace the program here: " << err;
    ASSERT_EQ(status, 0) << err;
    const std::string calls = ReadText(trace);
    EXPECT_FALSE(std::regex_search(calls, std::regex(R"(dup[23]\(\d+, 2[,)])"))) << calls;
}

}  // namespace
}  // namespace Kelvarro::Testing
