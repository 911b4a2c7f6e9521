// One rendered frame of the duel at 540 x 960 on SDL's offscreen driver (Mesa's software
// rasteriser here): the built-in player draws, fights and duels until both warriors stand in
// the arena with their weapons, then each iteration draws the frame and waits for the
// rasteriser to finish it, batched as the game draws and, for comparison, with every mesh and
// quad as its own draw call and one shader for all. A second figure includes the frame's game
// step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "app/Autoplay.h"
#include "app/Game.h"
#include "battle/Gameplay.h"
#include "bench/OffscreenRenderer.h"
#include "engine/Log.h"
#include "platform/sdl/RenderSystem.h"

namespace {

using namespace platform::sdl;

struct RenderedDuel {
    bench::OffscreenRenderer gl;
    std::unique_ptr<Kelvarro::Game> game;
    RenderSystem* render = nullptr;
    std::unique_ptr<Kelvarro::Autoplay> player;
    std::string error;

    bool Open() {
        if (!gl.Open()) {
            error = gl.error;
            return false;
        }
        game = std::make_unique<Kelvarro::Game>();
        auto owned = std::make_unique<RenderSystem>(gl.renderer, nullptr, 540, 960);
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
        // The rasteriser compiles its shader variants on first use: not part of a frame.
        for (bool batching : {false, true}) {
            if (!gl.renderer.SetBatching(batching, &error)) return false;
            for (int i = 0; i < 3; ++i) render->Render(game->World());
        }
        glFinish();
        return true;
    }
    void Step(int64_t frame) {
        player->BeforeFrame(game->World(), frame);
        game->Step(1.0 / 60);
        player->AfterFrame(game->World(), frame);
    }
    ~RenderedDuel() {
        game.reset();  // the render system's pictures go before the context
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

// Each iteration draws the frame twice, unbatched and then batched, so that both figures come
// from the same moments of a busy machine; the iteration's time is the batched frame's.
void DuelFrameRendered(benchmark::State& state) {
    engine::LogCapture quiet;
    RenderedDuel& duel = Duel();
    if (!duel.render || !duel.error.empty()) {
        state.SkipWithError(duel.error.c_str());
        return;
    }
    GlRenderer& renderer = duel.gl.renderer;
    auto drawn = [&](bool batching) {
        renderer.SetBatching(batching);
        const auto start = std::chrono::steady_clock::now();
        duel.render->Render(duel.game->World());
        glFinish();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double batched = 0, unbatched = 0;
    int batchedCalls = 0, unbatchedCalls = 0;
    for (auto _ : state) {
        unbatched += drawn(false);
        unbatchedCalls = renderer.DrawCallsLastFrame();
        const double seconds = drawn(true);
        batchedCalls = renderer.DrawCallsLastFrame();
        batched += seconds;
        state.SetIterationTime(seconds);
    }
    state.SetLabel("540x960");
    state.counters["draw_calls"] = batchedCalls;
    state.counters["unbatched_draw_calls"] = unbatchedCalls;
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["unbatched_us"] = unbatched / n * 1e6;
    state.counters["share_of_unbatched_pct"] = unbatched > 0 ? 100 * batched / unbatched : 0;
}
BENCHMARK(DuelFrameRendered)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void DuelFrameSteppedAndRendered(benchmark::State& state) {
    engine::LogCapture quiet;
    RenderedDuel& duel = Duel();
    if (!duel.render || !duel.error.empty()) {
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
