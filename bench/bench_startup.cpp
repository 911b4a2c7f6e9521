// From process start to the first frame of the drawing phase, headless. Each iteration starts
// this program again as a child that does what `kelvarro --headless` does (the silent or real
// audio device, the game, frames on the manual clock) and reports, through a pipe, the moment
// the first battle root has started; the time counted runs from just before the spawn to that
// moment, so it includes loading the program and its libraries.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "app/Game.h"
#include "battle/Gameplay.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "platform/sdl/audio/OpenAlAudio.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

int64_t MonotonicNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

struct Report {
    int64_t drawingAt = 0;  // monotonic ns when the drawing phase's first frame ended
    int64_t mainAt = 0;     // monotonic ns when main began
    int32_t frames = 0;
};

int RunChild(int fd, const char* dataDir, int64_t mainAt) {
    engine::Application::SetPersistentDataPath(dataDir);
    engine::Application::SetHeadless(true);
    Report report;
    report.mainAt = mainAt;
    {
        engine::LogCapture quiet;
        platform::sdl::UseOpenAlAudio();
        Kelvarro::Game game;
        for (int frame = 1; frame <= 600; ++frame) {
            game.Step(1.0 / 60.0);
            Kelvarro::Gameplay* battle = Kelvarro::Gameplay::Instance();
            if (battle && battle->HasStarted()) {
                report.drawingAt = MonotonicNanoseconds();
                report.frames = frame;
                break;
            }
        }
    }
    const bool sent = ::write(fd, &report, sizeof report) == static_cast<ssize_t>(sizeof report);
    return report.drawingAt && sent ? 0 : 1;
}

// One start of the child; false when it failed.
bool StartOnce(const fs::path& dataDir, Report* report, int64_t* spawnedAt) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    std::string fd = std::to_string(fds[1]);
    std::string dir = dataDir.string();
    char arg0[] = "bench_startup";
    char arg1[] = "--startup-child";
    char* argv[] = {arg0, arg1, fd.data(), dir.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    *spawnedAt = MonotonicNanoseconds();
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    bool ok = spawned == 0;
    if (ok) {
        ok = ::read(fds[0], report, sizeof *report) == static_cast<ssize_t>(sizeof *report);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ::close(fds[0]);
    return ok;
}

// Arg 0: a first start (no save yet); arg 1: a returning player (the save is there).
void ProcessStartToDrawingPhase(benchmark::State& state) {
    const bool returning = state.range(0) == 1;
    const fs::path base = fs::temp_directory_path() /
                          ("kelvarro-bench-startup-" + std::to_string(std::random_device{}()));
    Report report;
    int64_t spawnedAt = 0;
    int n = 0;
    double inMain = 0, frames = 0;
    if (returning && !StartOnce(base / "returning", &report, &spawnedAt))
        state.SkipWithError("the child did not reach the drawing phase");
    for (auto _ : state) {
        const fs::path dir = returning ? base / "returning" : base / std::to_string(n);
        if (!StartOnce(dir, &report, &spawnedAt)) {
            state.SkipWithError("the child did not reach the drawing phase");
            break;
        }
        state.SetIterationTime(static_cast<double>(report.drawingAt - spawnedAt) / 1e9);
        inMain += static_cast<double>(report.drawingAt - report.mainAt) / 1e6;
        frames += report.frames;
        ++n;
    }
    if (n) {
        state.counters["main_to_drawing_ms"] = inMain / n;
        state.counters["frames"] = frames / n;
    }
    state.SetLabel(returning ? "returning player" : "first start");
    std::error_code ec;
    fs::remove_all(base, ec);
}
BENCHMARK(ProcessStartToDrawingPhase)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace

// Its own main: the same program is the child that each iteration starts.
int main(int argc, char** argv) {
    const int64_t mainAt = MonotonicNanoseconds();
    if (argc == 4 && std::strcmp(argv[1], "--startup-child") == 0)
        return RunChild(std::atoi(argv[2]), argv[3], mainAt);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
