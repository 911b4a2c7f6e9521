// The remote configuration fetched from a local HTTP server that answers well, not at all, too
// much or wrongly: the game's rules come from the document, the cached copy or the defaults,
// and no frame waits for the network meanwhile.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/Game.h"
#include "core/EventManager.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "sdk/Services.h"
#include "sdk/remoteconfig/HttpRemoteConfig.h"
#include "services/Config.h"
#include "services/GameServices.h"
#include "tests/analytics/ConfigServer.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

namespace fs = std::filesystem;

// The curl client, noting on which thread each exchange runs.
class WatchedClient final : public sdk::HttpClient {
  public:
    WatchedClient(std::thread::id main, std::shared_ptr<std::atomic<int>> onMain)
        : _main(main), _onMain(std::move(onMain)) {}
    void Send(sdk::HttpRequest request, std::function<void(sdk::HttpResponse)> done) override {
        if (std::this_thread::get_id() == _main) ++*_onMain;
        _curl->Send(std::move(request), std::move(done));
    }

  private:
    std::thread::id _main;
    std::shared_ptr<std::atomic<int>> _onMain;
    std::unique_ptr<sdk::HttpClient> _curl = sdk::MakeCurlHttpClient();
};

int g_announced = 0;
void OnConfigsLoaded() {
    ++g_announced;
}

struct Fetched {
    Config::State state = Config::State::None;
    float capping = 0;
    int32_t games = 0;
    std::string appKey;
    int announced = 0;
    int exchangesOnTheMainThread = 0;
    int64_t framesWhileFetching = 0;  // stepped between the game's start and Fetched
    std::vector<std::string> logged;
};

// One game from start-up until its configuration is fetched (or a real minute has passed),
// the service fetching `path`.
Fetched PlayUntilFetched(const std::string& path, double timeoutSeconds = 5) {
    sdk::Services::Clear();
    engine::Application::SetHeadless(true);
    GameServices::InstallAdSimulator(1.0, 7);
    auto onMain = std::make_shared<std::atomic<int>>(0);
    sdk::HttpRemoteConfigSettings settings;
    settings.url = ConfigServer::Shared().Url(path);
    settings.timeoutSeconds = timeoutSeconds;
    sdk::Services::Set<sdk::RemoteConfig>(sdk::MakeHttpRemoteConfig(
        std::move(settings), std::make_unique<WatchedClient>(std::this_thread::get_id(), onMain)));
    engine::LogCapture capture;
    Fetched r;
    {
        Game game;
        g_announced = 0;
        EventManager::Instance()->Subscribe(EventType::ConfigsLoaded,
                                            EventListener::Of<&OnConfigsLoaded>());
        GameServices::Create({});
        game.StepFrames(10);  // the scenes load; the fetch is under way
        Config* config = Config::Instance();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        int after = 0;  // frames once Fetched: its LoadConfigs runs on the next one
        while (after < 4 && std::chrono::steady_clock::now() < deadline) {
            game.Step();
            if (config->GetState() == Config::State::Fetched)
                ++after;
            else
                ++r.framesWhileFetching;
        }
        r.framesWhileFetching += 10;
        r.state = config->GetState();
        r.capping = config->InterstitialCappingTime();
        r.games = config->GamesForInterstitial();
        r.appKey = config->AdsAppKey();
        r.announced = g_announced;
        game.Quit();
    }
    sdk::Services::Clear();
    engine::Application::SetHeadless(false);
    r.exchangesOnTheMainThread = onMain->load();
    for (auto& entry : capture.Entries())
        if (entry.message.find("remote configuration") != std::string::npos)
            r.logged.push_back(entry.message);
    return r;
}

struct Case {
    const char* name;
    const char* path;
    bool primed;  // a good document was fetched (and cached) by an earlier game
    float capping;
    bool logs;
    bool slow = false;  // the answer takes the whole time limit
};

class RemoteConfigOverHttp : public ::testing::TestWithParam<Case> {};

TEST_P(RemoteConfigOverHttp, SettlesOnTheDocumentTheCacheOrTheDefaultsWithoutStallingAFrame) {
    const Case& c = GetParam();
    TempDataDir dir;
    if (c.primed) {
        ASSERT_GT(ConfigServer::Shared().Port(), 0) << "the configuration server did not start";
        const Fetched first = PlayUntilFetched("/config");
        ASSERT_EQ(first.capping, 12.5f) << ::testing::PrintToString(first.logged);
        ASSERT_TRUE(fs::exists(dir.Path() / sdk::RemoteConfigCacheFile));
    }
    // The game's 5 s time limit, shorter for the answer that never ends.
    ASSERT_GT(ConfigServer::Shared().Port(), 0) << "the configuration server did not start";
    const Fetched r = PlayUntilFetched(c.path, c.slow ? 3 : 5);
    EXPECT_EQ(r.state, Config::State::Fetched);
    EXPECT_GE(r.announced, 1);
    EXPECT_EQ(r.capping, c.capping);
    EXPECT_EQ(r.appKey, c.capping == 12.5f ? "0badc0de1" : Config::BuiltInAdsAppKey());
    EXPECT_EQ(r.logged.size(), c.logs ? 1u : 0u) << ::testing::PrintToString(r.logged);
    // The exchange runs on the service's worker, and a fetch that takes its whole time limit
    // does not hold the game: frames go on meanwhile. (What those frames cost is measured by
    // bench/bench_analytics.cpp: the largest stays far under a millisecond.)
    EXPECT_EQ(r.exchangesOnTheMainThread, 0);
    if (c.slow) {
        EXPECT_GT(r.framesWhileFetching, 300);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RemoteConfigOverHttp,
    ::testing::Values(Case{"Ok", "/config", false, 12.5f, false},
                      Case{"NotModified", "/config", true, 12.5f, false},
                      Case{"TwoMebibytes", "/big", false, 45.0f, true},
                      Case{"EndlessBody", "/endless", false, 45.0f, true, true},
                      Case{"ServerError", "/error", false, 45.0f, true},
                      Case{"ServerErrorWithACache", "/error", true, 12.5f, true},
                      Case{"Malformed", "/malformed", false, 45.0f, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RemoteConfigOverHttpCache, AsksWithTheCachedETagAndKeepsTheCopyOnNotModified) {
    TempDataDir dir;
    PlayUntilFetched("/config");
    PlayUntilFetched("/config");
    const std::string requests = ConfigServer::Shared().Requests();
    EXPECT_NE(requests.find("/config -\n/config \"v1\"\n"), std::string::npos) << requests;
}

}  // namespace
}  // namespace Kelvarro::Testing
