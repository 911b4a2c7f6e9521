// Cost of one tween stage with many running tweens, and of laying out a battle-sized canvas.
#include <benchmark/benchmark.h>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace {

// Both benchmarks build their scene before the timed loop, sized by the benchmark's argument, so
// creating objects is not counted. The first then drives whole world ticks, while the second never
// ticks and queries the UI system directly.
void BM_TweenFrame(benchmark::State& state) {
    engine::World world;
    std::vector<engine::GameObject*> nodes;
    for (int i = 0; i < state.range(0); ++i) {
        auto* go = engine::GameObject::Create("n");
        // Endless loops keep the load constant: a single one-second pass would be over after 60
        // ticks of 1/60 s.
        engine::Tweens::LocalMove(go->GetTransform(), {1, 2, 3}, 1)->SetLoops(-1);
    }
    for (auto _ : state) {
        world.GetManualClock()->Advance(1.0 / 60);
        world.Tick();
    }
    // One item is one tween in one tick, so rates compare across sizes: 100 tweens over 1000
    // iterations count as 100000.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TweenFrame)->Arg(10)->Arg(100)->Arg(1000);

void BM_UiDrawListAndRaycast(benchmark::State& state) {
    engine::World world;
    auto* canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    for (int i = 0; i < state.range(0); ++i) {
        auto* go = engine::GameObject::Create("Button", &canvas->GetTransform());
        // Offsets step by 40: 0 to 360 for 10 buttons, 0 to 1960 for 50.
        engine::ui::Place(*go).Anchored({0.5f, 0}, {120, 60}, {0, 40.0f * i});
        go->AddComponent<engine::Image>();
        go->AddComponent<engine::Button>();
        auto* label = engine::GameObject::Create("Label", &go->GetTransform());
        label->AddComponent<engine::Text>()->text = "Fight";
    }
    auto& ui = engine::UiSystem::Of(world);
    for (auto _ : state) {
        // The reported time is the sum of both calls.
        benchmark::DoNotOptimize(ui.DrawList(world));
        benchmark::DoNotOptimize(ui.Raycast(world, {270, 20}));
    }
}
BENCHMARK(BM_UiDrawListAndRaycast)->Arg(10)->Arg(50);

}  // namespace
