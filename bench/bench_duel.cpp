// One frame of the duel on the authored battle scene: both warriors acting (the built-in
// player presses attack and throw whenever they come back, the enemy acts twice a second) and
// thrown weapons in flight. Only frames of an open duel are timed; the drawing phase, the
// change to war and the restarts between levels run untimed.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/Autoplay.h"
#include "app/Game.h"
#include "battle/Enemy.h"
#include "battle/Gameplay.h"
#include "battle/ThrowObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/physics/PhysicsSystem.h"

namespace {

bool WeaponInFlight(engine::World& world) {
    for (Kelvarro::ThrowObject* t : world.FindObjectsOfType<Kelvarro::ThrowObject>())
        if (t->GetWarrior()) return true;
    return false;
}

void DuelFrame(benchmark::State& state) {
    engine::LogCapture quiet;
    engine::Random::InitState(42);
    Kelvarro::Game game;
    Kelvarro::Autoplay player(std::nullopt, nullptr);
    engine::World& world = game.World();
    int64_t frame = 0;
    int64_t inFlight = 0, measured = 0;
    for (auto _ : state) {
        for (;;) {
            ++frame;
            player.BeforeFrame(world, frame);
            Kelvarro::Gameplay* battle = Kelvarro::Gameplay::Instance();
            bool duel = battle && battle->IsReadyForWar();
            if (duel && battle->enemy) battle->enemy->timeDelayAttack = 0.5f;
            auto start = std::chrono::steady_clock::now();
            game.Step();
            auto end = std::chrono::steady_clock::now();
            player.AfterFrame(world, frame);
            if (!duel) continue;
            state.SetIterationTime(std::chrono::duration<double>(end - start).count());
            ++measured;
            if (WeaponInFlight(world)) ++inFlight;
            break;
        }
    }
    state.counters["inFlight"] = measured ? double(inFlight) / double(measured) : 0;
    state.counters["levels"] = player.FinishedLevels();
    state.counters["bodies"] = world.GetSystem<engine::PhysicsSystem>().ObjectCount();
}
BENCHMARK(DuelFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
