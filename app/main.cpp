// kelvarro: the game. Opens a window, or runs headless on a manual clock for tests and bots.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/Assets.h"
#include "app/Autoplay.h"
#include "app/CommandLine.h"
#include "app/FeedbackTraceKeys.h"
#include "app/FrameDriver.h"
#include "app/Game.h"
#include "app/HeadlessRun.h"
#include "app/Options.h"
#include "app/ProfileCommand.h"
#include "app/RandomPlay.h"
#include "app/RemoteServices.h"
#include "app/Script.h"
#include "app/Trace.h"
#include "app/TraceKeys.h"
#include "app/WindowRun.h"
#ifdef __EMSCRIPTEN__
#include "app/WebRun.h"
#include "platform/web/WebPage.h"
#endif
#include "data/Profile.h"
#include "engine/Application.h"
#include "engine/BackgroundWriter.h"
#include "engine/DataFolderLock.h"
#include "engine/ErrorBoundary.h"
#include "engine/Random.h"
#include "sdk/common/SerialWorker.h"
#include "services/GameServices.h"
#include "services/ServicesTrace.h"

using namespace Kelvarro;

namespace {

// A launcher may start the game with standard input, output or error closed. The next file
// opened would then take that number, and whatever is printed would land in it: the lock
// file, a save's temporary file. Each closed one is opened on /dev/null first.
void OpenClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", O_RDWR);
        // The lowest free number is taken, which is this one; anything else is closed again.
        if (opened >= 0 && opened != fd) ::close(opened);
    }
}

// SIGTERM, SIGINT and SIGHUP end the game the way the player leaving does: the frame under way
// finishes, the quit path saves and waits for the save, and the program exits with 128 plus
// the signal's number. A second one ends it at once.
volatile std::sig_atomic_t g_endSignal = 0;

#ifndef __EMSCRIPTEN__  // the browser ends a page its own way
extern "C" void OnEndSignal(int signal) {
    if (g_endSignal != 0) ::_exit(128 + signal);
    g_endSignal = signal;
    engine::Application::Quit();  // a lock-free flag the frame loop reads
}

void CatchEndSignals() {
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;  // a write under way goes on
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &action, nullptr);
}
#endif

constexpr const char OutOfMemoryLine[] =
    "kelvarro: out of memory; the game stops, and the save file keeps what was last saved\n";

// Out of memory inside the game: nothing more can run safely. The saves already handed to the
// writer land (they replace the file whole or not at all), then the process ends.
void OnOutOfMemory() {
    (void)!::write(2, OutOfMemoryLine, sizeof OutOfMemoryLine - 1);
    engine::BackgroundWriter::Shared().Wait();
    ::_exit(1);
}

int Run(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
    const bool inPage = platform::web::InPage();
#else
    const bool inPage = false;
#endif
    CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), inPage);
    if (line.exitCode >= 0) {
        std::fputs(line.output.c_str(), stdout);
        if (!line.error.empty()) std::fprintf(stderr, "%s\n", line.error.c_str());
        return line.exitCode;
    }
    const Options& options = line.options;
    if (!options.profileVerb.empty())
        return App::RunProfileCommand(options.profileVerb, options.dataDir);

    // Every asset is read and checked before anything is written into the data folder.
    const Assets::Location assets =
        Assets::Find(std::getenv("KELVARRO_ASSETS"), Assets::ProgramPath());
    if (assets.folder.empty()) {
        std::fprintf(stderr, "kelvarro: %s\n", Assets::NotFound(assets).c_str());
        return 1;
    }
    if (auto problem = Assets::Check(assets.folder, assets.fromEnvironment)) {
        std::fprintf(stderr, "kelvarro: %s\n", problem->c_str());
        return 1;
    }
    engine::Application::SetAssetsPath(assets.folder);

    std::vector<std::unique_ptr<FrameDriver>> drivers;
    if (!options.script.empty()) {
        std::string error;
        auto script = Script::Load(options.script, &error);
        if (!script) {
            std::fprintf(stderr, "kelvarro: --script %s\n", error.c_str());
            return 2;
        }
        drivers.push_back(std::move(script));
    }

    // From here on the game may write into its data folder.
#ifdef __EMSCRIPTEN__
    InstallWebPlatform();
    if (inPage) engine::Application::SetPersistentDataPath(platform::web::PageDataFolder);
#else
    CatchEndSignals();
#endif
    engine::ErrorBoundary::SetOutOfMemoryHandler(OnOutOfMemory);
    if (!options.dataDir.empty()) engine::Application::SetPersistentDataPath(options.dataDir);
    if (const std::string problem =
            engine::Application::DataPathProblem(engine::Application::DataPathToUse());
        !problem.empty()) {
        std::fprintf(stderr, "kelvarro: %s\n", problem.c_str());
        return 2;
    }
    engine::DataFolderLock dataLock(engine::Application::PersistentDataPath());
    if (dataLock.Busy() || dataLock.GetStatus() == engine::DataFolderLock::Status::Refused) {
        std::fprintf(stderr, "kelvarro: %s\n", dataLock.Describe().c_str());
        return 2;
    }
    if (options.seed) engine::Random::InitState(*options.seed);
    // A seeded headless run is the same run every time, to the frame each service answers on.
    if (options.seed && options.headless) sdk::SetServiceAnswersAwaited(true);
    engine::Application::SetHeadless(options.headless);

    if (options.trace) {
        AddTraceKeys();
        for (auto& [name, read] : ServicesTraceKeys()) Trace::AddKey(name, read);
        AddFeedbackTraceKeys();
    }
    GameServices::InstallAdSimulator(options.adFill, options.seed);
    GameServices::InstallStoreSimulator(options.storeDecline, options.seed);
    InstallRemoteServices(options);
    Game::SetStartHook(
        [adsDemo = options.adsDemo](Game&) { GameServices::Create({.adsDemo = adsDemo}); });

    if (options.randomPlay)
        drivers.push_back(std::make_unique<RandomPlay>(options.seed.value_or(1)));
    if (options.autoplay) drivers.push_back(std::make_unique<Autoplay>(options.levels));
    FrameStepSettings step;
    step.frames = options.frames;
    step.seconds = 1.0 / options.fps;
    step.trace = options.trace;
    int status = 0;
    if (options.headless) {
        status = RunHeadless(step, drivers);
    } else {
        WindowRunOptions window;
        static_cast<FrameStepSettings&>(window) = step;
        window.width = options.windowWidth;
        window.height = options.windowHeight;
        window.fullscreen = options.fullscreen;
        window.screenshotPath = options.screenshot;
        window.fixedStep = options.fixedStep;
#ifdef __EMSCRIPTEN__
        status = RunWeb(window, std::move(drivers));
#else
        status = RunWindow(window, drivers);
#endif
    }
    // Progress lost is never silent: the game played on, but the player is told at the end.
    if (const std::string unsaved = Profile::UnsavedProgress(); !unsaved.empty()) {
        std::fprintf(stderr, "kelvarro: %s\n", unsaved.c_str());
        if (status == 0) status = 1;
    }
    if (g_endSignal != 0) return 128 + g_endSignal;
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // The last line of defence: game code has its own boundary, so only the program's own
    // set-up or tear-down can end up here, and it ends with a line instead of an abort.
    OpenClosedStandardStreams();
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs(OutOfMemoryLine, stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvarro: stopped on an unexpected error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "kelvarro: stopped on an unexpected error\n");
    }
    return 1;
}
