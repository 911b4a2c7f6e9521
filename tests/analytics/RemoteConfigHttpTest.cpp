// The remote configuration fetched from a local HTTP server that answers well, not at all, too
// much or wrongly: the game's rules come from the document, the cached copy or the defaults,
// and no frame waits for the network meanwhile.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Game.h"
#include "core/EventManager.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "sdk/Services.h"
#include "sdk/remoteconfig/HttpRemoteConfig.h"
#include "services/Config.h"
#include "services/GameServices.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

namespace fs = std::filesystem;

// The Python server of this folder, on a free port, for the whole test program.
class ConfigServer {
  public:
    static ConfigServer& Shared() {
        static ConfigServer server;
        return server;
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }
    // What the server was asked, one "PATH IF-NONE-MATCH" line each.
    std::string Requests() const {
        std::ifstream in(_log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    ~ConfigServer() {
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            ::waitpid(_pid, nullptr, 0);
        }
        std::error_code ec;
        fs::remove(_log, ec);
    }

  private:
    ConfigServer() {
        _log = (fs::temp_directory_path() / ("kelvarro-config-" + std::to_string(::getpid())))
                   .string();
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return;
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(pipeFds[1], 1);
            ::close(pipeFds[0]);
            const std::string script = KELVARRO_SOURCE_DIR "/tests/analytics/config_server.py";
            ::execlp("python3", "python3", script.c_str(), _log.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        std::string line;  // the port, up to its newline (or the end: the server failed)
        char c = 0;
        while (line.size() < 16 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(pipeFds[0]);
        _port = std::atoi(line.c_str());
        if (_port <= 0) ADD_FAILURE() << "the configuration server did not start";
    }
    pid_t _pid = -1;
    int _port = 0;
    std::string _log;
};

double ThreadMilliseconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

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
    // The main thread's processor time of the largest frame: what the frame itself cost, apart
    // from the time the machine gave to other programs.
    double largestFrameMs = 0;
    int64_t framesWhileFetching = 0;
    std::vector<std::string> logged;
};

// One game from start-up until its configuration is fetched (or a real minute has passed),
// the service fetching `path`; frames after the first ones (which load the scenes) are timed.
Fetched PlayUntilFetched(const std::string& path, double timeoutSeconds = 5) {
    sdk::Services::Clear();
    engine::Application::SetHeadless(true);
    GameServices::InstallAdSimulator(1.0, 7);
    sdk::HttpRemoteConfigSettings settings;
    settings.url = ConfigServer::Shared().Url(path);
    settings.timeoutSeconds = timeoutSeconds;
    sdk::Services::Set<sdk::RemoteConfig>(
        sdk::MakeHttpRemoteConfig(std::move(settings), sdk::MakeCurlHttpClient()));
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
            const double start = ThreadMilliseconds();
            game.Step();
            r.largestFrameMs = std::max(r.largestFrameMs, ThreadMilliseconds() - start);
            if (config->GetState() == Config::State::Fetched)
                ++after;
            else
                ++r.framesWhileFetching;
        }
        r.state = config->GetState();
        r.capping = config->InterstitialCappingTime();
        r.games = config->GamesForInterstitial();
        r.appKey = config->AdsAppKey();
        r.announced = g_announced;
        game.Quit();
    }
    sdk::Services::Clear();
    engine::Application::SetHeadless(false);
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
        const Fetched first = PlayUntilFetched("/config");
        ASSERT_EQ(first.capping, 12.5f) << ::testing::PrintToString(first.logged);
        ASSERT_TRUE(fs::exists(dir.Path() / sdk::RemoteConfigCacheFile));
    }
    // The game's 5 s time limit, shorter for the answer that never ends.
    const Fetched r = PlayUntilFetched(c.path, c.slow ? 2 : 5);
    EXPECT_EQ(r.state, Config::State::Fetched);
    EXPECT_GE(r.announced, 1);
    EXPECT_EQ(r.capping, c.capping);
    EXPECT_EQ(r.appKey, c.capping == 12.5f ? "0badc0de1" : Config::BuiltInAdsAppKey());
    EXPECT_EQ(r.logged.size(), c.logs ? 1u : 0u) << ::testing::PrintToString(r.logged);
    EXPECT_LT(r.largestFrameMs, 1.0);
    // A fetch that takes its whole time limit does not hold the game: frames go on meanwhile.
    if (c.slow) EXPECT_GT(r.framesWhileFetching, 100);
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
