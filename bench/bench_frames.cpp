// What a player feels is the worst frame, not the mean. The built-in player plays 20 levels as
// `kelvarro --headless --autoplay --levels 20` does (services and their save at every level's
// end included), once headless and once drawn on SDL's offscreen driver, and every frame's wall
// time on the main thread is recorded: the program's frame step (the built-in player and the
// game's step), and in the drawn run the render stage with the rasteriser's finish of the
// picture (what a swap would wait for). The figures count
// from the first frame of the first level's drawing phase on (the boot frames before it stand
// apart as `startup_max_us`): p50, p99, the largest frame, the largest frame of each kind, and
// the five largest frames named by what they were doing. Each frame also carries its own thread
// CPU time, so a frame made long by the busy machine (wall far above CPU) reads as such.
// The slow-disk run plays the same levels on a disk whose every flush (fsync, fdatasync) takes
// 200 ms, as a worn memory card or a busy network folder does, and flips a settings switch every
// 500 frames: no frame from the first drawing frame on may wait for the disk.
//   KELVARRO_BENCH_LEVELS=N   play N levels instead of 20
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/FrameStep.h"
#include "app/Game.h"
#include "battle/Gameplay.h"
#include "bench/OffscreenRenderer.h"
#include "data/Preference.h"
#include "data/Profile.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/GamePause.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "platform/sdl/RenderSystem.h"
#include "platform/sdl/audio/OpenAlAudio.h"
#include "services/GameServices.h"

namespace {

// Milliseconds every flush of this program waits before it runs; 0 for a plain disk.
std::atomic<int> g_syncDelayMs{0};
std::atomic<int> g_delayedSyncs{0};  // flushes that waited

template <typename Function>
int DelayedSync(const char* name, int fd) {
    static auto real = reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
    if (const int ms = g_syncDelayMs.load()) {
        ++g_delayedSyncs;
        usleep(static_cast<useconds_t>(ms) * 1000);
    }
    return real ? real(fd) : 0;
}

}  // namespace

// The program's own flushes come here first: the game's code is linked into this program, so
// its calls bind to these definitions before the C library's.
extern "C" int fsync(int fd) {
    return DelayedSync<int(int)>("fsync", fd);
}
extern "C" int fdatasync(int fd) {
    return DelayedSync<int(int)>("fdatasync", fd);
}

namespace {

namespace fs = std::filesystem;

// What a frame was doing, from what changed across it.
enum Tag : unsigned {
    FirstFrame = 1u << 0,         // the program's first frame
    SceneLoad = 1u << 1,          // the battle scene built or started (the first level's load)
    Reload = 1u << 2,             // the same for every later level: old root gone, new one built
    LevelEnd = 1u << 3,           // the result came up
    Save = 1u << 4,               // the profile's save was handed over
    ShapeCapture = 1u << 5,       // the shape camera went on (drawn runs: it draws the strokes)
    DuelStart = 1u << 6,          // the duel opened
    FirstDrawingFrame = 1u << 7,  // the first frame of the first level's drawing phase
    // An advertisement came up and paused the game; the pause waits for a save still being
    // written (in unpaced frames the level's end was a moment ago).
    AdPause = 1u << 8,
};

std::string TagNames(unsigned tags) {
    static const std::pair<unsigned, const char*> names[] = {
        {FirstFrame, "first frame"},
        {SceneLoad, "first load"},
        {Reload, "reload"},
        {LevelEnd, "level end"},
        {Save, "save"},
        {ShapeCapture, "shape capture"},
        {DuelStart, "duel start"},
        {FirstDrawingFrame, "first drawing frame"},
        {AdPause, "ad pause"}};
    std::string out;
    for (auto& [bit, name] : names)
        if (tags & bit) {
            if (!out.empty()) out += " + ";
            out += name;
        }
    return out.empty() ? "play" : out;
}

struct Snapshot {
    uint64_t battle = 0;
    bool started = false, result = false, shape = false, war = false, saveDue = false;
    bool loadPending = false, paused = false;

    static Snapshot Take(engine::World& world) {
        Snapshot s;
        s.loadPending = world.IsLoadPending();
        if (auto* pause = world.FindSystem<engine::GamePause>())
            s.paused = pause->ApplicationPaused();
        if (Kelvarro::Profile* profile = Kelvarro::Profile::Instance())
            s.saveDue = profile->SaveDue();
        Kelvarro::Gameplay* g = Kelvarro::Gameplay::Instance();
        if (!g) return s;
        s.battle = g->InstanceId();
        s.started = g->HasStarted();
        s.result = g->resultText && !g->resultText->text.empty();
        s.shape = g->shapeCamera && g->shapeCamera->GetGameObject().ActiveInHierarchy();
        s.war = g->IsStartWar();
        return s;
    }
};

struct Frame {
    double wall = 0, cpu = 0;  // seconds
    int64_t index = 0;
    unsigned tags = 0;
};

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int LevelsToPlay() {
    if (const char* env = std::getenv("KELVARRO_BENCH_LEVELS"))
        if (int n = std::atoi(env); n > 0) return n;
    return 20;
}

// Plays the levels through the program's own frame step and returns every frame; `present`
// runs inside each frame's timing, where a window would put the picture on screen.
std::vector<Frame> PlayLevels(Kelvarro::Game& game, int levels,
                              std::function<void(engine::World&)> present) {
    engine::World& world = game.World();
    std::vector<std::unique_ptr<Kelvarro::FrameDriver>> drivers;
    drivers.push_back(std::make_unique<Kelvarro::Autoplay>(levels, nullptr));
    Kelvarro::FrameStepSettings settings;
    settings.frames = int64_t{levels} * 3000;  // a stuck level ends the run
    Kelvarro::FrameStep step(game, drivers, settings);
    if (present) step.SetPresent(std::move(present));
    std::vector<Frame> frames;
    frames.reserve(static_cast<size_t>(levels) * 1200);
    bool hadBattle = false;
    for (bool running = true; running;) {
        const Snapshot before = Snapshot::Take(world);
        const double cpu0 = ThreadCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        running = step.Step();
        const auto wall1 = std::chrono::steady_clock::now();
        const double cpu1 = ThreadCpuSeconds();
        const Snapshot after = Snapshot::Take(world);

        Frame f;
        f.index = step.Frames();
        f.wall = std::chrono::duration<double>(wall1 - wall0).count();
        f.cpu = cpu1 - cpu0;
        if (f.index == 1) f.tags |= FirstFrame;
        if (before.loadPending || before.battle != after.battle || before.started != after.started)
            f.tags |= hadBattle ? Reload : SceneLoad;
        if (!before.result && after.result) f.tags |= LevelEnd;
        if (before.saveDue && !after.saveDue) f.tags |= Save;
        if (!before.shape && after.shape) f.tags |= ShapeCapture;
        if (!before.war && after.war) f.tags |= DuelStart;
        if (!before.paused && after.paused) f.tags |= AdPause;
        if (after.started && !before.started && after.battle) hadBattle = true;
        frames.push_back(f);
    }
    return frames;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    const size_t k = std::min(values.size() - 1, static_cast<size_t>(p * values.size()));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(k), values.end());
    return values[k];
}

std::string Ms(double seconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3g ms", seconds * 1e3);
    return buffer;
}

void Report(benchmark::State& state, std::vector<Frame> frames, int levelsPlayed) {
    // The first frame of the drawing phase is the first one that begins with the battle root
    // started: the one after the last frame of the first load.
    size_t first = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].tags & (Reload | LevelEnd | DuelStart | ShapeCapture)) break;
        if (frames[i].tags & SceneLoad) first = i + 1;
    }
    first = std::min(first, frames.size());
    if (first < frames.size()) frames[first].tags |= FirstDrawingFrame;
    std::vector<Frame> play(frames.begin() + static_cast<long>(first), frames.end());
    std::vector<double> walls;
    walls.reserve(play.size());
    for (const Frame& f : play) walls.push_back(f.wall);
    double startupMax = 0;
    for (size_t i = 0; i < first; ++i) startupMax = std::max(startupMax, frames[i].wall);

    auto us = [](double s) { return s * 1e6; };
    state.counters["levels"] = levelsPlayed;
    state.counters["frames"] = static_cast<double>(play.size());
    state.counters["p50_us"] = us(Percentile(walls, 0.50));
    state.counters["p99_us"] = us(Percentile(walls, 0.99));
    state.counters["max_us"] =
        us(walls.empty() ? 0 : *std::max_element(walls.begin(), walls.end()));
    state.counters["startup_max_us"] = us(startupMax);
    // The largest frame of each kind.
    const std::pair<unsigned, const char*> kinds[] = {{Reload, "reload_max_us"},
                                                      {Save, "save_max_us"},
                                                      {LevelEnd, "level_end_max_us"},
                                                      {ShapeCapture, "shape_capture_max_us"},
                                                      {AdPause, "ad_pause_max_us"}};
    for (auto& [bit, name] : kinds) {
        double worst = 0;
        for (const Frame& f : play)
            if (f.tags & bit) worst = std::max(worst, f.wall);
        state.counters[name] = us(worst);
    }
    double plain = 0;
    for (const Frame& f : play)
        if (!f.tags) plain = std::max(plain, f.wall);
    state.counters["play_max_us"] = us(plain);
    // The frame in which an advertisement comes up is under the advertisement, and its pause
    // waits for the level's save when that is still being written: frames here run back to back,
    // so the save was handed over only a moment before. How many frames before, the fewest: at
    // 60 frames a second that many sixtieths of a second would have passed.
    double seen = 0;
    int64_t lastSave = -1, fewest = -1;
    for (const Frame& f : play) {
        if (!(f.tags & AdPause)) seen = std::max(seen, f.wall);
        if (f.tags & Save) lastSave = f.index;
        if (f.tags & AdPause && lastSave >= 0 && (fewest < 0 || f.index - lastSave < fewest))
            fewest = f.index - lastSave;
    }
    state.counters["max_outside_ad_pause_us"] = us(seen);
    if (fewest >= 0) state.counters["ad_pause_frames_after_save"] = static_cast<double>(fewest);

    std::vector<Frame> largest = play;
    std::sort(largest.begin(), largest.end(),
              [](const Frame& a, const Frame& b) { return a.wall > b.wall; });
    largest.resize(std::min<size_t>(largest.size(), 5));
    std::string label = "largest:";
    for (const Frame& f : largest) {
        char line[160];
        std::snprintf(line, sizeof line, " %s %s (frame %lld, cpu %s);", Ms(f.wall).c_str(),
                      TagNames(f.tags).c_str(), static_cast<long long>(f.index), Ms(f.cpu).c_str());
        label += line;
    }
    label.pop_back();
    state.SetLabel(label);
}

// A fresh data folder, so that every run starts as a first start and saves at every level.
struct FreshGame {
    fs::path folder;
    std::unique_ptr<Kelvarro::Game> game;

    FreshGame() {
        folder = fs::temp_directory_path() /
                 ("kelvarro-bench-frames-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        engine::Application::SetPersistentDataPath(folder.string());
        engine::Application::SetHeadless(true);
        platform::sdl::UseOpenAlAudio();  // as the program does: sound plays, or is silent
        engine::Random::InitState(42);
        Kelvarro::GameServices::InstallAdSimulator(1.0, 42);
        Kelvarro::Game::SetStartHook([](Kelvarro::Game&) { Kelvarro::GameServices::Create(); });
        game = std::make_unique<Kelvarro::Game>();
    }
    ~FreshGame() {
        game.reset();
        Kelvarro::Game::SetStartHook({});
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

int LevelsFinished() {
    auto* services = engine::World::Current().FindObjectOfType<Kelvarro::GameServices>();
    return services ? services->LevelsFinished() : 0;
}

void TwentyLevelsHeadless(benchmark::State& state) {
    engine::LogCapture quiet;
    for (auto _ : state) {
        FreshGame fresh;
        std::vector<Frame> frames = PlayLevels(*fresh.game, LevelsToPlay(), {});
        Report(state, frames, LevelsFinished());
    }
}
BENCHMARK(TwentyLevelsHeadless)->Iterations(1)->Unit(benchmark::kMillisecond);

void TwentyLevelsHeadlessSlowDisk(benchmark::State& state) {
    engine::LogCapture quiet;
    for (auto _ : state) {
        g_syncDelayMs = 200;
        g_delayedSyncs = 0;
        FreshGame fresh;
        int64_t frame = 0;
        // Inside the frame's timing, as a tap on the settings popup's switch would be.
        std::vector<Frame> frames =
            PlayLevels(*fresh.game, LevelsToPlay(), [&frame](engine::World&) {
                if (++frame % 500 != 0) return;
                if (auto* options = Kelvarro::Preference::Instance())
                    options->SetSfxOn(!options->SfxOn());
            });
        Report(state, frames, LevelsFinished());
        state.counters["delayed_syncs_in_play"] = g_delayedSyncs.load();
        state.PauseTiming();
        fresh.game.reset();  // what is still on its way to the slow disk lands here
        g_syncDelayMs = 0;
        state.ResumeTiming();
    }
}
BENCHMARK(TwentyLevelsHeadlessSlowDisk)->Iterations(1)->Unit(benchmark::kMillisecond);

void TwentyLevelsRendered(benchmark::State& state) {
    engine::LogCapture quiet;
    static auto* gl = [] {
        auto* r = new bench::OffscreenRenderer();
        r->Open();
        return r;
    }();
    if (!gl->ready) {
        state.SkipWithError(gl->error.c_str());
        return;
    }
    for (auto _ : state) {
        FreshGame fresh;
        auto owned = std::make_unique<platform::sdl::RenderSystem>(gl->renderer, nullptr);
        platform::sdl::RenderSystem* render = owned.get();
        fresh.game->World().AddSystem(std::move(owned), typeid(platform::sdl::RenderSystem));
        std::vector<Frame> frames =
            PlayLevels(*fresh.game, LevelsToPlay(), [](engine::World&) { glFinish(); });
        Report(state, frames, LevelsFinished());
        state.counters["frames_rendered"] = static_cast<double>(render->FramesRendered());
    }
}
BENCHMARK(TwentyLevelsRendered)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
