#include "app/WebRun.h"

#include <cstdio>

#include "app/FrameStep.h"
#include "app/Game.h"
#include "app/ServiceOverlays.h"
#include "engine/AtomicFile.h"
#include "engine/Clock.h"
#include "engine/ScreenCapture.h"
#include "platform/sdl/GlRenderer.h"
#include "platform/sdl/RenderSystem.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/sdl/audio/OpenAlAudio.h"
#include "platform/web/WebPage.h"
#include "sdk/java/DesktopJavaBridge.h"

namespace Kelvarro {

using namespace platform::sdl;

namespace {

// Everything the page's frames need; it lives for the rest of the page's life.
struct WebRunState {
    WindowRunOptions options;
    std::vector<std::unique_ptr<FrameDriver>> drivers;
    SdlVideo video;
    SdlWindow window;
    GlRenderer renderer;
    engine::SteadyClock clock;
    std::unique_ptr<Game> game;
    RenderSystem* render = nullptr;
    SdlInput input;
    std::unique_ptr<FrameStep> step;
    bool over = false;

    // One frame of the page. Once the run is over the last picture is put on the canvas again
    // each frame: a page has no window to close, and a canvas left alone goes blank.
    void Frame() {
        if (over) {
            render->Present();
            return;
        }
        if (!step->Step()) End();
    }

    void End() {
        over = true;
        if (!options.screenshotPath.empty() && !render->WriteLastFrame(options.screenshotPath))
            std::fprintf(stderr, "kelvarro: could not write the screenshot %s\n",
                         options.screenshotPath.c_str());
        engine::ScreenCapture::SetCapturer(nullptr);
        game->Quit();
        // What the last frames saved reaches the store before the page is left alone.
        platform::web::RequestDataSync();
        std::printf("kelvarro: run over after %lld frames\n",
                    static_cast<long long>(step->Frames()));
        std::fflush(stdout);
    }
};

}  // namespace

void InstallWebPlatform() {
    engine::SetReplaceListener([](const std::string&) { platform::web::RequestDataSync(); });
    sdk::java::DesktopJavaBridge::SetVibrator([](int ms) { platform::web::Vibrate(ms); });
}

int RunWeb(const WindowRunOptions& options, std::vector<std::unique_ptr<FrameDriver>> drivers) {
    static std::unique_ptr<WebRunState> state;
    state = std::make_unique<WebRunState>();
    WebRunState& s = *state;
    s.options = options;
    s.drivers = std::move(drivers);
    std::string error;
    if (!s.video.Start(false, &error)) {
        std::fprintf(stderr, "kelvarro: %s\n", error.c_str());
        return 2;
    }
    WindowOptions windowOptions;
    windowOptions.width = options.width;
    windowOptions.height = options.height;
    if (!s.window.Open(windowOptions, &error)) {
        std::fprintf(stderr, "kelvarro: %s\n", error.c_str());
        return 1;
    }
    if (!s.renderer.Init(&error)) {
        std::fprintf(stderr, "kelvarro: renderer: %s\n", error.c_str());
        return 1;
    }
    UseOpenAlAudio();
    s.game = std::make_unique<Game>(options.fixedStep ? nullptr : &s.clock);
    auto owned = std::make_unique<RenderSystem>(s.renderer, &s.window);
    s.render = owned.get();
    s.render->SetOverlayPainter(DrawServiceOverlays);
    s.game->World().AddSystem(std::move(owned), typeid(RenderSystem));
    engine::ScreenCapture::SetCapturer(s.render);

    s.step = std::make_unique<FrameStep>(*s.game, s.drivers, options);
    s.step->SetInput([&s](engine::World& w) {
        ScreenMapping mapping = MappingOf(s.window);
        if (!s.input.Pump(w, mapping)) return false;
        w.SetScreenSize(mapping.viewport.width, mapping.viewport.height);
        return true;
    });
    s.step->SetPresent([&s](engine::World&) { s.render->Present(); });
    platform::web::RunFrames([] {
        state->Frame();
        return true;
    });
}

}  // namespace Kelvarro
