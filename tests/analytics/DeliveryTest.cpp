// Analytics delivered to a real ClickHouse server: whole headless sessions of the built program,
// sessions killed at random moments, and a server that goes away for part of a run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "engine/AtomicFile.h"
#include "sdk/analytics/AnalyticsDelivery.h"
#include "sdk/common/JsonLines.h"
#include "tests/analytics/ClickHouse.h"
#include "tests/analytics/Rows.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

namespace fs = std::filesystem;

// Lines in the device's two local logs, a line being written counted once it has its newline.
size_t LocalLines(const fs::path& data) {
    size_t lines = 0;
    for (const char* file : {"analytics/events.jsonl", "analytics/design.jsonl"}) {
        std::ifstream in(data / file, std::ios::binary);
        lines += static_cast<size_t>(
            std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
    }
    return lines;
}

TEST(Delivery, TwentyLevelsReachTheTableExactlyAsTheLocalLogHoldsThem) {
    ASSERT_TRUE(fs::exists(Program)) << "build the program first: " << Program;
    ClickHouse::Shared();
    TempDataDir dir;
    const fs::path data = dir.Path() / "game";
    ASSERT_EQ(RunProgram(PlayArgs(data, 20, 5), (dir.Path() / "run.log").string()), 0);
    const auto local = LocalEvents(data);
    const TableRows table = RowsOf(DeviceId(data));
    ASSERT_GT(local.size(), 20u * 5);  // start, fight, end and next of each level, and the ads
    EXPECT_EQ(table.final, local);
    EXPECT_EQ(table.raw, static_cast<int64_t>(local.size()));  // a clean run sends nothing twice
    EXPECT_EQ(sdk::ReadJsonLines((data / sdk::OutboxFile).string()).size(), 0u);
    // Both services' events are there, as the local lines name them.
    std::multiset<std::string> names;
    for (auto& [id, name] : local) names.insert(name);
    EXPECT_EQ(names.count("level_end"), 2 * 20u);  // the event and its design event
    // The design service's start of the session, and the session's own event with its twin.
    EXPECT_EQ(names.count("session_start"), 3u);
}

TEST(Delivery, GamesKilledAtRandomMomentsLoseNothingAndCountNothingTwice) {
    ASSERT_TRUE(fs::exists(Program)) << "build the program first: " << Program;
    ClickHouse::Shared();
    TempDataDir dir;
    const fs::path data = dir.Path() / "game";
    std::mt19937 random(24);
    const int kills = 20;
    const std::string log = (dir.Path() / "killed.log").string();
    for (int run = 0; run < kills; ++run) {
        const pid_t pid = StartProgram(PlayArgs(data, 1000, static_cast<uint64_t>(run)), log);
        ASSERT_GT(pid, 0);
        // Anywhere from start-up (the outbox and the local lines being read, a batch being sent)
        // to some dozens of events into play: the kill comes once the local log has grown by a
        // number of lines drawn from the seeded generator, 0 meaning at once.
        const size_t before = LocalLines(data);
        const size_t more = std::uniform_int_distribution<size_t>(0, 60)(random);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (LocalLines(data) < before + more && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "run " << run << " ended before it was killed";
    }
    // A last run delivers what the killed ones left in the outbox.
    ASSERT_EQ(RunProgram(PlayArgs(data, 1, 99), (dir.Path() / "last.log").string()), 0);
    const auto local = LocalEvents(data);
    const TableRows table = RowsOf(DeviceId(data));
    ASSERT_GT(local.size(), static_cast<size_t>(kills));
    for (auto& [id, name] : local)
        EXPECT_EQ(table.final.count(id), 1u) << "lost: " << name << " " << id;
    // An event the outbox took just before a kill may miss its local line: one a run at most.
    EXPECT_GE(table.final.size(), local.size());
    EXPECT_LE(table.final.size(), local.size() + kills);
    EXPECT_GE(table.raw, static_cast<int64_t>(table.final.size()));
}

// The server goes away while events keep coming: the outbox keeps them within its bound,
// counts what it drops, and delivers the rest once the server is back.
TEST(Delivery, AnOutboxKeptWhileTheServerIsDownIsDeliveredWhenItIsBack) {
    ClickHouse& server = ClickHouse::Shared();
    TempDataDir dir;
    server.Stop();
    sdk::AnalyticsDeliverySettings settings;
    settings.url = server.InsertUrl();
    settings.dataDir = dir.Path().string();
    settings.gameVersion = "test";
    settings.platform = "linux";
    settings.limits = {.maxEvents = 200, .maxBytes = 1 << 20};
    settings.batchEvents = 50;
    settings.flushSeconds = 0.05;
    settings.firstBackoffSeconds = 0.05;
    settings.maxBackoffSeconds = 0.2;
    auto delivery = std::make_shared<sdk::AnalyticsDelivery>(settings, sdk::MakeCurlHttpClient());
    const std::string device = sdk::DeviceAdvertisingId(settings.dataDir);
    size_t largest = 0;
    for (int i = 0; i < 500; ++i) {
        delivery->Queue(sdk::AnalyticsDelivery::Kind::Event, "level_start",
                        {{"level", std::to_string(i)}}, true);
        if (i % 10 == 9) {
            delivery->WaitUntilQueued();
            largest = std::max(largest, delivery->GetStats().waiting);
        }
    }
    delivery->WaitUntilQueued();
    const auto down = delivery->GetStats();
    EXPECT_LE(largest, 200u);
    EXPECT_GE(down.waiting, 180u);  // dropped down to nine tenths of the bound at most
    EXPECT_EQ(down.counts.dropped, 500u - down.waiting);
    EXPECT_EQ(down.delivered, 0u);
    EXPECT_GT(down.failures, 0u);
    // What waits is in the file, and survives a restart of the game.
    EXPECT_EQ(sdk::ReadJsonLines((dir.Path() / sdk::OutboxFile).string()).size(), down.waiting);

    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(delivery->WaitUntilDelivered(60));
    const auto up = delivery->GetStats();
    EXPECT_EQ(up.delivered, down.waiting);
    delivery.reset();
    const TableRows table = RowsOf(device);
    EXPECT_EQ(table.final.size(), down.waiting);
    // The newest events are the ones kept, and the rows say how many went before them.
    auto kept = server.Select(
        "SELECT min(level) AS first, "
        "max(outbox_dropped) AS dropped FROM kelvarro.events FINAL WHERE user_id = '" +
        device + "'");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(Number(kept[0]["first"]), 500u - down.waiting);
    EXPECT_EQ(Number(kept[0]["dropped"]), down.counts.dropped);
}

}  // namespace
}  // namespace Kelvarro::Testing
