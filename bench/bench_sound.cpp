// What a sound effect costs the frame: the plain effect on the shared player, and the pitched
// effect through its pool in steady state (one player going out and coming back).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/Singleton.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "feedback/SoundManager.h"

namespace {

// Each run builds a world of its own; the managers of the last one are forgotten first.
struct Fresh {
    Fresh() { Kelvarro::SingletonRegistry::ResetAll(); }
};

struct SoundWorld : Fresh {
    SoundWorld() {
        dataDir = std::filesystem::temp_directory_path() / "kelvarro-bench-sound";
        std::filesystem::create_directories(dataDir);
        engine::Application::SetPersistentDataPath(dataDir.string());
        engine::Application::SetAssetsPath(KELVARRO_BINARY_DIR "/assets");
        engine::Audio::UseSilent();
        manager =
            engine::GameObject::Create("SoundManager")->AddComponent<Kelvarro::SoundManager>();
        manager->PlaySfx("slash01");  // loads and keeps the clip
    }
    ~SoundWorld() {
        Kelvarro::SingletonRegistry::ResetAll();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }
    void Frame(double seconds) {
        world.GetManualClock()->Advance(seconds);
        world.Tick();
    }
    std::filesystem::path dataDir;
    engine::World world;
    Kelvarro::SoundManager* manager;
};

void BM_PlainEffect(benchmark::State& state) {
    SoundWorld w;
    int n = 0;
    for (auto _ : state) {
        w.manager->PlaySfx("slash01");
        if (++n % 16 == 0) w.Frame(1.0 / 60);  // a busy duel: 16 effects a frame
    }
}
BENCHMARK(BM_PlainEffect);

void BM_PitchedEffectWithFrame(benchmark::State& state) {
    SoundWorld w;
    for (auto _ : state) {
        w.manager->PlaySfx("slash01", 1.1f);
        w.Frame(0.25);
        w.Frame(0.25);  // the clip's length has passed: the player is back in the pool
    }
    state.counters["players"] = static_cast<double>(w.manager->GetGameObject().Components().size());
}
BENCHMARK(BM_PitchedEffectWithFrame);

}  // namespace
