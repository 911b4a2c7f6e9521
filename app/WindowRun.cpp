#include "app/WindowRun.h"

#include <cstdio>
#include <filesystem>

#include "app/FrameStep.h"
#include "app/Game.h"
#include "app/ServiceOverlays.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/ScreenCapture.h"
#include "platform/sdl/FramePacer.h"
#include "platform/sdl/GlRenderer.h"
#include "platform/sdl/RenderSystem.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/sdl/audio/OpenAlAudio.h"

namespace Kelvarro {

using namespace platform::sdl;

int RunWindow(const WindowRunOptions& options, std::vector<std::unique_ptr<FrameDriver>>& drivers) {
    SdlVideo video;
    std::string error;
    if (!video.Start(true, &error)) {
        std::fprintf(stderr,
                     "kelvarro: %s; to play without a window run: kelvarro --headless "
                     "--autoplay --levels 3 (make run ARGS=\"--headless --autoplay --levels "
                     "3\")\n",
                     error.c_str());
        return 2;
    }
    WindowOptions windowOptions;
    windowOptions.width = options.width;
    windowOptions.height = options.height;
    windowOptions.fullscreen = options.fullscreen;
    SdlWindow window;
    if (!window.Open(windowOptions, &error)) {
        std::fprintf(stderr, "kelvarro: %s\n", error.c_str());
        return 1;
    }
    GlRenderer renderer;
    if (!renderer.Init(&error)) {
        std::fprintf(stderr, "kelvarro: renderer: %s\n", error.c_str());
        return 1;
    }
    UseOpenAlAudio();

    engine::SteadyClock clock;
    int code = 0;
    {
        Game game(options.fixedStep ? nullptr : &clock);
        engine::World& world = game.World();
        auto owned = std::make_unique<RenderSystem>(renderer, &window);
        RenderSystem* render = owned.get();
        render->SetOverlayPainter(DrawServiceOverlays);
        world.AddSystem(std::move(owned), typeid(RenderSystem));
        engine::ScreenCapture::SetCapturer(render);

        SdlInput input;
        FramePacer pacer;
        pacer.Configure(window.HasVsync(), window.RefreshRate());
        FrameStep step(game, drivers, options);
        step.SetInput([&](engine::World& w) {
            ScreenMapping mapping = MappingOf(window);
            if (!input.Pump(w, mapping)) return false;
            w.SetScreenSize(mapping.viewport.width, mapping.viewport.height);
            return true;
        });
        step.SetPresent([render](engine::World&) { render->Present(); });
        while (step.Step())
            if (!options.fixedStep) pacer.Pace(engine::Application::TargetFrameRate());
        if (!options.screenshotPath.empty()) {
            std::error_code ec;
            auto folder = std::filesystem::path(options.screenshotPath).parent_path();
            if (!folder.empty()) std::filesystem::create_directories(folder, ec);
            if (!render->WriteLastFrame(options.screenshotPath)) {
                std::fprintf(stderr, "kelvarro: could not write the screenshot %s\n",
                             options.screenshotPath.c_str());
                code = 1;
            }
        }
        engine::ScreenCapture::SetCapturer(nullptr);
        game.Quit();
    }
    renderer.Shutdown();
    window.Close();
    return code;
}

}  // namespace Kelvarro
