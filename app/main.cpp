// kelvarro: the game. Opens a window, or runs headless on a manual clock for tests and bots.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/Assets.h"
#include "app/Autoplay.h"
#include "app/CommandLine.h"
#include "app/FrameDriver.h"
#include "app/Game.h"
#include "app/HeadlessRun.h"
#include "app/Options.h"
#include "app/ProfileCommand.h"
#include "app/RandomPlay.h"
#include "app/Script.h"
#include "app/Trace.h"
#include "app/TraceKeys.h"
#include "app/WindowRun.h"
#ifdef __EMSCRIPTEN__
#include "app/WebRun.h"
#endif
#include "engine/Application.h"
#include "engine/DataFolderLock.h"
#include "engine/Random.h"
#include "services/GameServices.h"
#include "services/ServicesTrace.h"

using namespace Kelvarro;

namespace {

int Run(int argc, char** argv) {
    CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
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
#endif
    if (!options.dataDir.empty()) engine::Application::SetPersistentDataPath(options.dataDir);
    engine::DataFolderLock dataLock(engine::Application::PersistentDataPath());
    if (dataLock.Busy()) {
        std::fprintf(stderr, "kelvarro: %s\n", dataLock.Describe().c_str());
        return 2;
    }
    if (options.seed) engine::Random::InitState(*options.seed);
    engine::Application::SetHeadless(options.headless);

    if (options.trace) {
        AddTraceKeys();
        for (auto& [name, read] : ServicesTraceKeys()) Trace::AddKey(name, read);
    }
    GameServices::InstallAdSimulator(options.adFill, options.seed);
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
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // The last line of defence: game code has its own boundary, so only the program's own
    // set-up or tear-down can end up here, and it ends with a line instead of an abort.
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvarro: stopped on an unexpected error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "kelvarro: stopped on an unexpected error\n");
    }
    return 1;
}
