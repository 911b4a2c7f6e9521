// Analytics delivery: what queueing one event costs the frame (the event analytics service's
// LogEvent with one parameter, as the game calls it), how many events a second reach a
// ClickHouse server on this machine (started from scripts/analytics.sh, data in a temporary
// folder, stopped at the end), and how many a phone's 20 KB/s uplink carries against how many
// play makes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/Autoplay.h"
#include "app/Game.h"
#include "bench/StudioServers.h"
#include "engine/Application.h"
#include "sdk/Services.h"
#include "sdk/analytics/AnalyticsDelivery.h"
#include "sdk/common/JsonLines.h"
#include "sdk/remoteconfig/HttpRemoteConfig.h"
#include "services/Config.h"
#include "services/GameServices.h"
#include "tests/analytics/ConfigServer.h"
#include "tests/analytics/SlowLink.h"

namespace {

namespace fs = std::filesystem;

// One server for every benchmark of the program.
bench::StudioServers& Server() {
    static bench::StudioServers servers("analytics.sh");
    return servers;
}

void AnalyticsEventQueued(benchmark::State& state) {
    const bench::StudioServers& server = Server();
    if (server.InsertUrl().empty()) {
        state.SkipWithError("clickhouse-server did not start (make deps installs it)");
        return;
    }
    const fs::path data = server.dir / ("game-" + std::to_string(state.iterations()));
    sdk::AnalyticsDeliverySettings settings;
    settings.url = server.InsertUrl();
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

// Rows a second play makes (the built-in player's ten headless levels, every event with its
// design twin, by game time), against rows a second a 20 KB/s uplink delivers from a backlog of a
// thousand left by a session without a connection, with the delivery's own settings.
void AnalyticsThroughASlowLink(benchmark::State& state) {
    const bench::StudioServers& server = Server();
    if (server.InsertUrl().empty()) {
        state.SkipWithError("clickhouse-server did not start (make deps installs it)");
        return;
    }
    std::string port;
    std::getline(std::ifstream(server.dir / "http_port"), port);
    Kelvarro::Testing::SlowLink link(port, 20 * 1024);
    if (!link.Up()) {
        state.SkipWithError("the slow link did not start (python3)");
        return;
    }
    const fs::path play = server.dir / "play", backlog = server.dir / "backlog";
    double produced = 0, delivered = 0, bytes = 0;
    for (auto _ : state) {
        // Play: the rows the delivery would send are the local services' lines.
        if (!std::getenv("KELVARRO_ASSETS"))
            engine::Application::SetAssetsPath(KELVARRO_BINARY_DIR "/assets");
        engine::Application::SetPersistentDataPath(play.string());
        engine::Application::SetHeadless(true);
        sdk::Services::Clear();
        Kelvarro::GameServices::InstallAdSimulator(0.8, 7);
        int64_t frames = 0;
        {
            Kelvarro::Game game;
            Kelvarro::GameServices::Create({});
            std::FILE* quiet = std::fopen("/dev/null", "w");
            Kelvarro::Autoplay player(10, quiet);
            for (; frames < 60 * 60 * 30 && !player.Finished(); ++frames) {
                player.BeforeFrame(game.World(), frames + 1);
                game.Step();
                player.AfterFrame(game.World(), frames + 1);
            }
            game.Quit();
            std::fclose(quiet);
        }
        sdk::Services::Clear();
        size_t rows = 0;
        for (const char* file : {"analytics/events.jsonl", "analytics/design.jsonl"})
            rows += sdk::ReadJsonLines((play / file).string()).size();
        produced = static_cast<double>(rows) / (static_cast<double>(frames) / 60);

        // The backlog, then the uplink.
        sdk::AnalyticsDeliverySettings settings;
        settings.url = "http://127.0.0.1:1/";
        settings.dataDir = backlog.string();
        settings.gameVersion = "bench";
        settings.platform = "linux";
        {
            sdk::AnalyticsDelivery offline(settings, sdk::MakeCurlHttpClient());
            for (int i = 0; i < 1000; ++i)
                offline.Queue(sdk::AnalyticsDelivery::Kind::Event, "level_end",
                              {{"level", std::to_string(i % 40 + 1)},
                               {"result", i % 3 ? "win" : "lose"},
                               {"duel_ms", "8125"}},
                              true);
            offline.WaitUntilQueued();
        }
        bytes = static_cast<double>(fs::file_size(backlog / sdk::OutboxFile)) / 1000;
        settings.url = link.InsertUrl();
        const auto start = std::chrono::steady_clock::now();
        sdk::AnalyticsDelivery online(settings, sdk::MakeCurlHttpClient());
        const bool all = online.WaitUntilDelivered(600);
        delivered =
            all ? 1000 / std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                             .count()
                : 0;
        state.counters["timeouts"] = static_cast<double>(online.GetStats().timeouts);
    }
    state.counters["produced_rows_per_s"] = produced;
    state.counters["delivered_rows_per_s"] = delivered;
    state.counters["headroom"] = produced > 0 ? delivered / produced : 0;
    state.counters["bytes_per_row"] = bytes;
}
BENCHMARK(AnalyticsThroughASlowLink)->Unit(benchmark::kSecond)->Iterations(1);

// The game's frames while the configuration server sends a body that never ends, until the
// fetch's 5 s limit gives up on it (about 300 frames): the fetch runs on the service's worker,
// so no frame waits for it.
void FramesWhileAConfigurationFetchHangs(benchmark::State& state) {
    auto& server = Kelvarro::Testing::ConfigServer::Shared();
    if (server.Port() <= 0) {
        state.SkipWithError("the configuration server did not start (python3)");
        return;
    }
    const fs::path data =
        fs::temp_directory_path() / ("kelvarro-bench-config-" + std::to_string(::getpid()));
    engine::Application::SetPersistentDataPath(data.string());
    engine::Application::SetHeadless(true);
    double largest = 0, total = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        sdk::Services::Clear();
        Kelvarro::GameServices::InstallAdSimulator(1.0, 7);
        sdk::HttpRemoteConfigSettings settings;
        settings.url = server.Url("/endless");
        sdk::Services::Set<sdk::RemoteConfig>(
            sdk::MakeHttpRemoteConfig(std::move(settings), sdk::MakeCurlHttpClient()));
        Kelvarro::Game game;
        Kelvarro::GameServices::Create({});
        game.StepFrames(10);  // the scenes load; the fetch is under way
        Kelvarro::Config* config = Kelvarro::Config::Instance();
        // Paced like the game, 60 frames a second, so that the figure is a frame's and not the
        // scheduler's over millions of them.
        auto next = std::chrono::steady_clock::now();
        while (config->GetState() != Kelvarro::Config::State::Fetched) {
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
            const auto start = std::chrono::steady_clock::now();
            game.Step();
            const double us =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count();
            largest = std::max(largest, us);
            total += us;
            ++frames;
        }
        game.StepFrames(3);  // the values are read and ConfigsLoaded announced
        game.Quit();
    }
    sdk::Services::Clear();
    std::error_code ec;
    fs::remove_all(data, ec);
    state.counters["max_frame_us"] = largest;
    state.counters["mean_frame_us"] = frames ? total / static_cast<double>(frames) : 0;
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(FramesWhileAConfigurationFetchHangs)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
