// Analytics delivery: what queueing one event costs the frame (the event analytics service's
// LogEvent with one parameter, as the game calls it), and how many events a second reach a
// ClickHouse server on this machine (started from scripts/analytics.sh, data in a temporary
// folder, stopped at the end).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sdk/analytics/AnalyticsDelivery.h"

namespace {

namespace fs = std::filesystem;

struct Server {
    fs::path dir;
    std::string url;
    Server() {
        char pattern[] = "/tmp/kelvarro-bench-clickhouse-XXXXXX";
        if (!::mkdtemp(pattern)) return;
        dir = pattern;
        const std::string up = "bash " KELVARRO_SOURCE_DIR "/scripts/analytics.sh up " +
                               dir.string() + " > " + (dir / "url").string();
        if (std::system(up.c_str()) != 0) return;
        std::ifstream in(dir / "url");
        std::getline(in, url);
    }
    ~Server() {
        const std::string down =
            "bash " KELVARRO_SOURCE_DIR "/scripts/analytics.sh down " + dir.string();
        if (std::system(down.c_str()) != 0) std::fprintf(stderr, "cannot stop %s\n", down.c_str());
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void AnalyticsEventQueued(benchmark::State& state) {
    static Server server;
    if (server.url.empty()) {
        state.SkipWithError("clickhouse-server did not start (make deps installs it)");
        return;
    }
    const fs::path data = server.dir / ("game-" + std::to_string(state.iterations()));
    sdk::AnalyticsDeliverySettings settings;
    settings.url = server.url;
    settings.dataDir = data.string();
    settings.gameVersion = "bench";
    settings.platform = "linux";
    auto delivery = std::make_shared<sdk::AnalyticsDelivery>(settings, sdk::MakeCurlHttpClient());
    auto events = sdk::MakeDeliveringEventAnalytics(delivery);
    events->SetAnalyticsCollectionEnabled(true);
    const std::vector<sdk::EventAnalytics::Parameter> place{{"place", "debug"}};
    for (auto _ : state) events->LogEvent("ad_rw_clicked", place);
    delivery->WaitUntilDelivered(600);
    // The disk stage: a burst queued at once, until every event is in the outbox and the log.
    const int burst = static_cast<int>(settings.limits.maxEvents);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < burst; ++i) events->LogEvent("ad_rw_clicked", place);
    delivery->WaitUntilQueued();
    state.counters["written_events_per_s"] =
        burst / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    delivery->WaitUntilDelivered(600);
    events.reset();
    delivery.reset();
    // The delivery: a full outbox left by a player who was offline, sent when the game starts,
    // timed until the server has taken all of it.
    {
        sdk::Outbox outbox((data / sdk::OutboxFile).string(), settings.limits);
        for (int i = 0; i < burst; ++i)
            outbox.Append(
                R"({"event_id":")" + std::to_string(i) +
                R"(","event_ms":1766720000000,"kind":"event","name":"ad_rw_clicked",)"
                R"("params":"{\"place\":\"debug\"}","user_id":"bench","session_id":"bench",)"
                R"("game_version":"bench","platform":"linux","outbox_dropped":0})");
    }
    start = std::chrono::steady_clock::now();
    delivery = std::make_shared<sdk::AnalyticsDelivery>(settings, sdk::MakeCurlHttpClient());
    const bool delivered = delivery->WaitUntilDelivered(600);
    state.counters["delivered_events_per_s"] =
        delivered
            ? burst /
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
            : 0;
    state.counters["batches"] = static_cast<double>(delivery->GetStats().batches);
    events.reset();
    delivery.reset();
}
BENCHMARK(AnalyticsEventQueued)->Unit(benchmark::kMicrosecond)->Iterations(5000);

}  // namespace
