// One rendered frame of the duel at 540 x 960 on SDL's offscreen driver (Mesa's software
// rasteriser here): the built-in player draws, fights and duels until both warriors stand in
// the arena with their weapons, then each iteration draws the frame and waits for the
// rasteriser to finish it. A second figure includes the frame's game step.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/Autoplay.h"
#include "app/Game.h"
#include "battle/Gameplay.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "platform/sdl/GlRenderer.h"
#include "platform/sdl/RenderSystem.h"
#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SdlWindow.h"

namespace {

using namespace platform::sdl;

struct RenderedDuel {
    SdlVideo video;
    SdlWindow window;
    GlRenderer renderer;
    std::unique_ptr<Kelvarro::Game> game;
    RenderSystem* render = nullptr;
    std::unique_ptr<Kelvarro::Autoplay> player;
    std::string error;

    bool Open() {
        UseOffscreenDriverUnlessSet();
        if (!std::getenv("KELVARRO_ASSETS")) engine::Application::SetAssetsPath(KELVARRO_BINARY_DIR "/assets");
        WindowOptions options;
        options.hidden = true;
        options.vsync = false;
        if (!video.Start(false, &error) || !window.Open(options, &error) || !renderer.Init(&error))
            return false;
        game = std::make_unique<Kelvarro::Game>();
        auto owned = std::make_unique<RenderSystem>(renderer, nullptr, 540, 960);
        render = owned.get();
        game->World().AddSystem(std::move(owned), typeid(RenderSystem));
        player = std::make_unique<Kelvarro::Autoplay>(std::nullopt, nullptr);
        // Into the duel: drawing, the fight sequence (about 3 s), then a few exchanges.
        for (int frame = 1; frame <= 600; ++frame) {
            Step(frame);
            auto* gameplay = Kelvarro::Gameplay::Instance();
            if (gameplay && gameplay->IsReadyForWar() && frame > 300) break;
        }
        auto* gameplay = Kelvarro::Gameplay::Instance();
        if (!gameplay || !gameplay->IsStartWar()) {
            error = "the duel did not begin";
            return false;
        }
        return true;
    }
    void Step(int64_t frame) {
        player->BeforeFrame(game->World(), frame);
        game->Step(1.0 / 60);
        player->AfterFrame(game->World(), frame);
    }
    ~RenderedDuel() {
        game.reset();  // the render system's pictures go before the context
        renderer.Shutdown();
    }
};

RenderedDuel& Duel() {
    static RenderedDuel* duel = [] {
        auto* d = new RenderedDuel();
        if (!d->Open()) std::fprintf(stderr, "bench_render: %s\n", d->error.c_str());
        return d;
    }();
    return *duel;
}

void DuelFrameRendered(benchmark::State& state) {
    engine::LogCapture quiet;
    RenderedDuel& duel = Duel();
    if (!duel.render) {
        state.SkipWithError(duel.error.c_str());
        return;
    }
    for (auto _ : state) {
        duel.render->Render(duel.game->World());
        glFinish();
    }
    state.SetLabel("540x960, " + std::to_string(duel.renderer.DrawCallsLastFrame()) +
                   " draw calls");
}
BENCHMARK(DuelFrameRendered)->Unit(benchmark::kMillisecond);

void DuelFrameSteppedAndRendered(benchmark::State& state) {
    engine::LogCapture quiet;
    RenderedDuel& duel = Duel();
    if (!duel.render) {
        state.SkipWithError(duel.error.c_str());
        return;
    }
    int64_t frame = 10000;
    for (auto _ : state) {
        duel.Step(++frame);
        glFinish();
    }
    state.SetLabel("game step + render");
}
BENCHMARK(DuelFrameSteppedAndRendered)->Unit(benchmark::kMillisecond);

}  // namespace
