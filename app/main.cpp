// kelvarro: the game. Opens a window, or runs headless on a manual clock for tests and bots.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

#include "app/Autoplay.h"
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
#include "engine/Application.h"
#include "engine/DataFolderLock.h"
#include "engine/Random.h"
#include "services/GameServices.h"
#include "services/ServicesTrace.h"

using namespace Kelvarro;

int main(int argc, char** argv) {
    CLI::App cli{"Kelvarro: draw a warrior, then duel on one line."};
    Options options;
    cli.add_flag("--headless", options.headless, "Run without a window, on a manual clock");
    cli.add_option("--frames", options.frames, "Stop after N frames and exit 0")
        ->check(CLI::PositiveNumber);
    cli.add_option("--fps", options.fps, "Frames per second of the headless clock (default 60)")
        ->check(CLI::Range(1, 1000));
    cli.add_flag("--trace", options.trace,
                 "Print one JSON line per frame on which the game's state changed");
    cli.add_option("--data-dir", options.dataDir,
                   "Folder for the save file, options and analytics");
    cli.add_option("--seed", options.seed, "Seed of the game's random numbers");
    cli.add_flag(
        "--random-play", options.randomPlay,
        "Random presses, drags, releases and back keys (seeded by --seed); checks invariants");
    cli.add_option("--script", options.script,
                   "Replay timed input from FILE, one event a line: '<frame> down|move|up <x> <y>' "
                   "(fractions of the screen from the top-left), '<frame> key <name>', "
                   "'<frame> click <ui object>'; '#' starts a comment");
    cli.add_flag(
        "--autoplay", options.autoplay,
        "A built-in player draws, fights and presses next or replay; prints one line per level");
    cli.add_option("--levels", options.levels, "With --autoplay: stop after N finished levels")
        ->check(CLI::PositiveNumber);
    cli.add_option("--ad-fill", options.adFill,
                   "Chance that an ad load finds an advertisement, 0..1 (default 1)")
        ->check(CLI::Range(0.0, 1.0));
    cli.add_flag("--ads-demo", options.adsDemo,
                 "Ask for one rewarded video (place \"debug\") 5 s after ads start");
    cli.add_option("--window", options.window,
                   "Window size WxH (default 540x960); the game keeps 9:16 inside");
    cli.add_flag("--fullscreen", options.fullscreen, "Open the window full screen");
    cli.add_flag("--fixed-step", options.fixedStep,
                 "Window runs: step the clock by 1/fps a frame without pacing, so the same frames "
                 "come every run (screenshots)");
    cli.add_option("--screenshot", options.screenshot,
                   "Write the last rendered frame as a PNG when the run ends (window runs; with "
                   "--frames or --autoplay --levels)");
    CLI::App* profile = cli.add_subcommand(
        "profile", "Look at or remove the save file: profile show | profile reset");
    profile->add_option("verb", options.profileVerb, "show or reset")
        ->required()
        ->check(CLI::IsMember({"show", "reset"}));
    profile->add_option("--data-dir", options.dataDir, "Folder of the save file");
    CLI11_PARSE(cli, argc, argv);
    if (profile->parsed()) return App::RunProfileCommand(options.profileVerb, options.dataDir);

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
    RandomPlay* monkey = nullptr;
    if (options.randomPlay) {
        auto owned = std::make_unique<RandomPlay>(options.seed.value_or(1));
        monkey = owned.get();
        drivers.push_back(std::move(owned));
    }
    if (options.autoplay) drivers.push_back(std::make_unique<Autoplay>(options.levels));
    int status = 0;
    if (options.headless) {
        FrameStepSettings settings;
        settings.frames = options.frames;
        settings.seconds = 1.0 / options.fps;
        settings.trace = options.trace;
        status = RunHeadless(settings, drivers);
    } else {
        WindowRunOptions window;
        if (!ParseWindowSize(options.window, &window.width, &window.height)) {
            std::fprintf(stderr, "kelvarro: --window takes WxH, for example 540x960\n");
            return 2;
        }
        window.fullscreen = options.fullscreen;
        window.frames = options.frames;
        window.screenshotPath = options.screenshot;
        window.fps = options.fps;
        window.fixedStep = options.fixedStep;
        window.trace = options.trace;
        status = RunWindow(window, drivers);
    }
    if (monkey) {
        std::printf(
            "random play: %lld frames, %lld presses (%lld on buttons), %lld back keys, longest "
            "action %.2f s\n",
            static_cast<long long>(monkey->FramesRun()), static_cast<long long>(monkey->Presses()),
            static_cast<long long>(monkey->ButtonPresses()),
            static_cast<long long>(monkey->BackPresses()), monkey->LongestActionSeconds());
        for (auto& v : monkey->Violations()) std::printf("violation: %s\n", v.c_str());
        if (!monkey->Violations().empty()) status = 1;
    }
    return status;
}
