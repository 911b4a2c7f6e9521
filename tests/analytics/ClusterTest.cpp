// The replicated cluster (ZooKeeper, two shards of two ClickHouse replicas, a Distributed table,
// the front before them all) as make analytics-cluster-up starts it, with games of the built
// program posting to it while replicas are killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/analytics/AnalyticsServers.h"
#include "tests/analytics/ClickHouse.h"
#include "tests/analytics/Rows.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::vector<std::string> Replicas{"s1r1", "s1r2", "s2r1", "s2r2"};

// A replica's own HTTP interface.
std::string Base(const ScriptedServers& cluster, const std::string& replica) {
    return "http://127.0.0.1:" + HttpPortIn(cluster.Dir() / replica) + "/";
}

// The replica whose HTTP port is `port`.
std::string ReplicaAt(const ScriptedServers& cluster, const std::string& port) {
    for (const std::string& r : Replicas)
        if (HttpPortIn(cluster.Dir() / r) == port) return r;
    return "";
}

// Kills a replica at once, and waits until it is dead: a process being killed keeps its
// files locked, and answers nothing, for a moment.
void Kill9(const ScriptedServers& cluster, const std::string& replica) {
    const pid_t pid = std::stoi(ReadText(cluster.Dir() / replica / "server.pid"));
    ASSERT_EQ(::kill(pid, SIGKILL), 0) << replica;
    const fs::path stat = "/proc/" + std::to_string(pid) + "/stat";
    const auto limit = Clock::now() + std::chrono::minutes(1);
    for (;;) {
        const std::string s = ReadText(stat);
        if (s.empty() || s.find(") Z ") != std::string::npos) return;  // gone, or a zombie
        ASSERT_LT(Clock::now(), limit) << replica << " does not die";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The devices' batches the front has answered, and the upstream that took the latest.
struct Posts {
    size_t count = 0;
    std::string lastUpstream;  // the port
};
Posts PostsSoFar(const ScriptedServers& cluster) {
    Posts posts;
    for (const std::string& line : cluster.FrontLog()) {
        if (line.find(" POST /v1/events ") == std::string::npos) continue;
        ++posts.count;
        // ... <seconds> <upstream>[, <upstream>...] <status>[, <status>...]: the last one tried.
        const auto colon = line.rfind("127.0.0.1:");
        if (colon != std::string::npos)
            posts.lastUpstream = line.substr(colon + 10, line.find(' ', colon) - colon - 10);
    }
    return posts;
}

// Waits (a real wait, for real servers) until the front has answered `more` batches after `from`.
bool WaitForPosts(const ScriptedServers& cluster, size_t from, size_t more) {
    const auto limit = Clock::now() + std::chrono::minutes(2);
    while (PostsSoFar(cluster).count < from + more) {
        if (Clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The one number a SELECT answers.
uint64_t Count(const ScriptedServers& cluster, const std::string& sql,
               const std::string& base = "") {
    auto rows = cluster.Select(sql, base);
    return rows.empty() || rows[0].empty() ? 0 : Number(rows[0].begin().value());
}

// What each replica holds and waits for, for a failure's message.
std::string State(const ScriptedServers& cluster) {
    std::string state;
    for (const std::string& r : Replicas) {
        state += r + ":";
        for (const char* sql :
             {"SELECT count() FROM kelvarro.events_local FINAL",
              "SELECT is_readonly FROM system.replicas", "SELECT queue_size FROM system.replicas",
              "SELECT active_replicas FROM system.replicas"})
            state += " " + std::to_string(Count(cluster, sql, Base(cluster, r)));
        std::error_code ec;
        size_t queued = 0;
        for (const auto& f :
             fs::recursive_directory_iterator(cluster.Dir() / r / "data/data/kelvarro/events", ec))
            queued += f.path().extension() == ".bin";
        state += " queued " + std::to_string(queued) + "\n";
    }
    return state;
}

TEST(Cluster, EveryEventOnceThoughAReplicaIsKilledDuringDeliveryAndAShardIsDownForAWhile) {
    ASSERT_TRUE(fs::exists(Program)) << "build the program first: " << Program;
    ScriptedServers cluster(ClusterScript);
    ASSERT_TRUE(cluster.Up());
    TempDataDir dir;

    // Three devices play on and on, each delivering a batch every couple of seconds.
    const int devices = 3;
    std::vector<pid_t> games;
    auto data = [&](int device) { return dir.Path() / ("device" + std::to_string(device)); };
    auto play = [&](int device, int levels) {
        return std::vector<std::string>{Program,
                                        "--headless",
                                        "--autoplay",
                                        "--levels",
                                        std::to_string(levels),
                                        "--seed",
                                        std::to_string(device),
                                        "--data-dir",
                                        data(device).string(),
                                        "--analytics-url",
                                        cluster.Devices()};
    };
    for (int d = 0; d < devices; ++d) {
        games.push_back(StartProgram(play(d, 1000000), (dir.Path() / "games.log").string()));
        ASSERT_GT(games.back(), 0);
    }

    // The replica the front sent the latest batch to dies, with batches in flight.
    ASSERT_TRUE(WaitForPosts(cluster, 0, 3));
    const Posts before = PostsSoFar(cluster);
    const std::string victim = ReplicaAt(cluster, before.lastUpstream);
    ASSERT_FALSE(victim.empty()) << before.lastUpstream;
    Kill9(cluster, victim);
    ASSERT_TRUE(WaitForPosts(cluster, before.count, 6)) << "no delivery with " << victim << " down";
    ASSERT_TRUE(cluster.Up());  // brings it back

    // Then the other shard, both its replicas, for a while.
    const std::string shard = victim[1] == '1' ? "s2" : "s1";
    Kill9(cluster, shard + "r1");
    Kill9(cluster, shard + "r2");
    const size_t shardDown = PostsSoFar(cluster).count;
    ASSERT_TRUE(WaitForPosts(cluster, shardDown, 4)) << "no delivery with " << shard << " down";
    ASSERT_TRUE(cluster.Up());
    ASSERT_TRUE(WaitForPosts(cluster, PostsSoFar(cluster).count, 2));

    // The devices stop as a phone does, at once; each plays once more, which sends what its
    // outbox kept.
    for (pid_t pid : games) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    std::set<std::string> logged;
    for (int d = 0; d < devices; ++d) {
        ASSERT_EQ(RunProgram(play(d, 1), (dir.Path() / "last.log").string()), 0);
        for (const auto& [id, name] : LocalEvents(data(d))) logged.insert(id);
    }
    ASSERT_GT(logged.size(), 100u);

    // Every replica catches up: the shards' pairs agree, and the Distributed table holds every
    // event the devices logged.
    auto settled = [&] {
        for (const std::string s : {"s1", "s2"}) {
            const std::string sql = "SELECT count() FROM kelvarro.events_local FINAL";
            const uint64_t one = Count(cluster, sql, Base(cluster, s + "r1"));
            if (one == 0 || one != Count(cluster, sql, Base(cluster, s + "r2"))) return false;
        }
        // The ids come back rather than go out in the query: thousands of them in an IN list
        // outgrow ClickHouse's largest query (256 KiB) on a fast machine.
        std::set<std::string> held;
        for (const auto& row : cluster.Select("SELECT DISTINCT event_id FROM kelvarro.events"))
            held.insert(row["event_id"].get<std::string>());
        return std::includes(held.begin(), held.end(), logged.begin(), logged.end());
    };
    const auto limit = Clock::now() + std::chrono::minutes(3);
    while (!settled() && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ASSERT_TRUE(settled()) << "the cluster did not catch up in 3 minutes:\n" << State(cluster);

    // Each id once with FINAL across the cluster: copies of a batch sent again meet on one shard.
    const uint64_t rows = Count(cluster, "SELECT count() FROM kelvarro.events FINAL");
    EXPECT_EQ(rows, Count(cluster, "SELECT uniqExact(event_id) FROM kelvarro.events FINAL"));
    // What the devices logged, and at most one event a killed game queued without its local line.
    EXPECT_GE(rows, logged.size());
    EXPECT_LE(rows, logged.size() + devices);
    // Both shards hold their part.
    for (const std::string s : {"s1", "s2"})
        EXPECT_GT(
            Count(cluster, "SELECT count() FROM kelvarro.events_local", Base(cluster, s + "r1")),
            0u)
            << s;

    // The front always found a replica that answered, going round the dead ones: every batch
    // was taken, or refused by a live ClickHouse itself. 18.16 may refuse one of two batches that
    // arrive together just after it starts, while both make the Distributed table's folder for
    // a shard ("File exists"); that device sends its batch again later.
    size_t skipped = 0, refused = 0;
    for (const std::string& line : cluster.FrontLog()) {
        if (line.find(" POST /v1/events ") == std::string::npos) continue;
        const bool taken = line.find(" POST /v1/events 200 ") != std::string::npos;
        refused += !taken;
        EXPECT_TRUE(taken || line.ends_with(" 500")) << line;
        if (line.find(", ") != std::string::npos) ++skipped;
    }
    EXPECT_GT(skipped, 0u);
    EXPECT_LE(refused, 3u);
}

// The cluster's tables are the single server's (schema.sql beside cluster.sql, in a database of
// its own on one replica): the same columns in the same order, the same keys; and the report
// finds the same figures in the cluster's Distributed table as in one server's table.
TEST(Cluster, HasTheSingleServersTableAndTheReportReadsItTheSame) {
    ScriptedServers cluster(ClusterScript);
    ASSERT_TRUE(cluster.Up());
    std::string schema = ReadText(KELVARRO_SOURCE_DIR "/docs/analytics/schema.sql");
    std::string statements;
    std::istringstream lines(schema);
    for (std::string line; std::getline(lines, line);)
        statements += line.substr(0, line.find("--")) + " ";
    for (size_t at; (at = statements.find("kelvarro.")) != std::string::npos;)
        statements.replace(at, 9, "single.");
    statements.replace(statements.find("EXISTS kelvarro;"), 16, "EXISTS single;");
    std::istringstream each(statements);
    for (std::string statement; std::getline(each, statement, ';');) {
        if (statement.find_first_not_of(' ') == std::string::npos) continue;
        ASSERT_EQ(Exchange("POST", cluster.Queries(), {}, statement).status, 200) << statement;
    }

    auto columns = [&](const std::string& database, const std::string& table) {
        return cluster.Select(
            "SELECT name, type, default_kind, default_expression FROM system.columns WHERE "
            "database = '" +
            database + "' AND table = '" + table + "'");
    };
    const auto single = columns("single", "events");
    ASSERT_GT(single.size(), 10u);
    EXPECT_EQ(columns("kelvarro", "events_local"), single);
    // The Distributed table leaves the receive time to the shards: there it is an ALIAS.
    auto distributed = columns("kelvarro", "events");
    for (auto& c : distributed) {
        if (c["name"] == "received_at") c["default_kind"] = "MATERIALIZED";
    }
    EXPECT_EQ(distributed, single);
    auto keys = [&](const std::string& database, const std::string& table) {
        return cluster.Select(
            "SELECT partition_key, sorting_key FROM system.tables WHERE "
            "database = '" +
            database + "' AND name = '" + table + "'");
    };
    EXPECT_EQ(keys("kelvarro", "events_local"), keys("single", "events"));

    // A session through the front; once the cluster has it all, the same rows in the one table.
    TempDataDir dir;
    const fs::path data = dir.Path() / "game";
    ASSERT_EQ(
        RunProgram(PlayArgs(data, 8, 4, cluster.Devices()), (dir.Path() / "run.log").string()), 0);
    const size_t events = LocalEvents(data).size();
    const auto limit = Clock::now() + std::chrono::minutes(1);
    while (Count(cluster, "SELECT uniqExact(event_id) FROM kelvarro.events") < events &&
           Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(Count(cluster, "SELECT uniqExact(event_id) FROM kelvarro.events"), events);
    ASSERT_EQ(Exchange("POST", cluster.Queries(), {},
                       "INSERT INTO single.events SELECT * FROM kelvarro.events")
                  .status,
              200);
    auto report = [&](const std::string& table) {
        const fs::path json = dir.Path() / (table + ".json");
        const fs::path log = dir.Path() / (table + ".log");
        EXPECT_EQ(RunProgram({"python3", KELVARRO_SOURCE_DIR "/scripts/analytics-report.py",
                              "--url", cluster.Queries(), "--table", table, "--since", "2020-01-01",
                              "--until", "2040-01-01", "--out",
                              (dir.Path() / (table + ".html")).string(), "--json", json.string()},
                             log.string()),
                  0)
            << ReadText(log);
        return nlohmann::json::parse(ReadText(json), nullptr, false);
    };
    const auto fromCluster = report("kelvarro.events");
    ASSERT_TRUE(fromCluster.is_object());
    EXPECT_EQ(fromCluster["totals"]["sessions"], 1.0);
    EXPECT_EQ(fromCluster, report("single.events"));
}

}  // namespace
}  // namespace Kelvarro::Testing
