// How the level curve plays for players of different kinds: bots that play the real program
// through `kelvarro --headless --control`, seeing only what the screen shows, at every level of
// levels 1 to 60 and for twenty seeds. Each duel is its own process, started on a fresh profile at
// that level, so that every level is tried once per seed whatever the bot did before. No bot
// changes its play by level or seed:
//
//   idle       presses FIGHT! and nothing else
//   attack     presses Attack every 8 frames (whether or not it is lit)
//   throw      presses Throw every 8 frames
//   both       presses whichever button it saw lit 250 ms before, at most four times a second,
//              reading nothing else: a person who presses without watching the enemy
//   reader     plays as a person does: it acts 250 ms after what it sees, presses at most four
//              times a second, and reads only the positions of the two warriors, the buttons, the
//              enemy's wind-up and the reach of its weapon
//   built-in   the program's own --autoplay (attack whenever it is lit, else throw), for
//              comparison; it plays through --trace, not through the pipe
//
// The counters are wins in per cent and the duels' lengths (first lit button to the result, in
// seconds: median and 90th percentile, lost duels included) by band of ten levels. Not a timing:
// it runs once.
//   KELVARRO_BENCH_SEEDS=N    seeds 1 to N (default 20)
//   KELVARRO_BENCH_LEVELS=N   levels 1 to N (default 60)
//   KELVARRO_BENCH_BOTS=a,b   only these bots (default every one)
//   KELVARRO_BENCH_JOBS=N     duels played at once (default 3)
//   KELVARRO_BENCH_EACH=1     also print every duel: bot, level, seed, result, seconds
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/Profile.h"
#include "data/Security.h"
#include "data/UserData.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int FramesPerSecond = 60;
// A duel still going after this long counts as lost (none has come near it).
constexpr int64_t LongestDuelFrames = 240 * FramesPerSecond;

int EnvNumber(const char* name, int fallback) {
    if (const char* env = std::getenv(name))
        if (int n = std::atoi(env); n > 0) return n;
    return fallback;
}

// ---- what a bot sees of one frame ----

struct View {
    int64_t frame = 0;
    bool splash = true;
    bool startWar = false;
    bool attack = false, throwLit = false;  // the duel buttons are lit
    std::string result;
    std::optional<float> playerX, enemyX, cue, reach;
};

std::optional<float> Number(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return std::nullopt;
    return it->get<float>();
}

bool Flag(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

View Read(const json& j) {
    View v;
    if (auto f = j.find("frame"); f != j.end() && f->is_number_integer())
        v.frame = f->get<int64_t>();
    if (auto s = j.find("splash"); s != j.end() && s->is_object()) v.splash = Flag(*s, "active");
    v.startWar = Flag(j, "startWar");
    v.attack = Flag(j, "attackButton");
    v.throwLit = Flag(j, "throwButton");
    if (auto r = j.find("result"); r != j.end() && r->is_string()) v.result = r->get<std::string>();
    v.playerX = Number(j, "playerX");
    v.enemyX = Number(j, "enemyX");
    v.cue = Number(j, "enemyCue");
    v.reach = Number(j, "playerReach");
    return v;
}

// ---- the bots ----

// One duel's player: given every frame seen so far (the newest last), the commands for the next
// frame ("" for none).
class Bot {
  public:
    virtual ~Bot() = default;
    virtual std::string Duel(const std::deque<View>& seen) = 0;
};

class Idle : public Bot {
  public:
    std::string Duel(const std::deque<View>&) override { return ""; }
};

// One button, pressed every 8 frames from the duel's opening, lit or not.
class OneButton : public Bot {
  public:
    explicit OneButton(const char* button) : _click(std::string("click ") + button) {}
    std::string Duel(const std::deque<View>&) override { return _frames++ % 8 == 0 ? _click : ""; }

  private:
    std::string _click;
    int64_t _frames = 0;
};

// A person's pace: it acts on what it saw 250 ms ago and presses at most four times a second.
// It reads the warriors' places, the lit buttons, the enemy's wind-up and the reach, nothing
// else, and plays the same way at every level:
//  - a throw into the wind-up, timed so that the weapon arrives just as the enemy begins to act
//    and cuts its action short: the weapon leaves the hand 0.4 s after the press and then flies
//    the gap between the two at about 20 units a second, as a player learns by throwing;
//  - a blow when Attack is lit and no wind-up shows, or the wind-up is all but over (the lunge
//    holds the enemy's timer and the blow lands first), wherever the enemy stands: a lunge from
//    afar closes in;
//  - but no blow just after the enemy has begun to act: its own blow would land first and cut
//    the lunge short;
//  - a throw when the enemy stands beyond a lunge of the reach and no wind-up shows.
class Reader : public Bot {
  public:
    static constexpr int ReactionFrames = FramesPerSecond / 4;  // 250 ms
    static constexpr int PressGap = FramesPerSecond / 4;        // four presses a second
    // How far a lunge carries the warrior before its blow: about three quarters of a step.
    static constexpr float LungeBeforeBlow = 0.75f;
    // After the enemy has begun to act, its blow is still to come for a fifth of a second.
    static constexpr int JustActedFrames = FramesPerSecond / 5;
    static constexpr float Release = 0.4f;      // press to the weapon leaving the hand
    static constexpr float ThrowSpeed = 20;     // units a second
    static constexpr float BodiesApart = 0.8f;  // of the gap, what the weapon need not fly

    std::string Duel(const std::deque<View>& seen) override {
        ++_frame;
        if (seen.size() <= ReactionFrames || _frame - _lastPress < PressGap) return "";
        const size_t now = seen.size() - 1 - ReactionFrames;
        const View& v = seen[now];
        if (!v.playerX || !v.enemyX || !v.reach) return "";
        const float gap = *v.enemyX - *v.playerX;
        const bool inReach = gap <= *v.reach + LungeBeforeBlow;
        // The wind-up counts down: what it showed, less the time since.
        const bool winding = v.cue.has_value();
        const float left = v.cue.value_or(0) - float(ReactionFrames) / FramesPerSecond;
        // Frames since a wind-up was last seen before this frame: a short while means that the
        // enemy has just begun to act.
        int since = 99;
        for (size_t back = 1; back < 40 && back <= now; ++back)
            if (seen[now - back].cue) {
                since = static_cast<int>(back);
                break;
            }
        const bool justActed = !winding && since <= JustActedFrames;
        const float arrives = Release + std::max(gap - BodiesApart, 0.0f) / ThrowSpeed;
        std::string press;
        if (v.throwLit && winding && left >= arrives - 0.25f && left <= arrives - 0.05f)
            press = "click throwButton";
        else if (v.attack && !justActed && (!winding || left <= 0.1f))
            press = "click attackButton";
        else if (v.throwLit && !inReach && !winding && !justActed)
            press = "click throwButton";
        if (!press.empty()) _lastPress = _frame;
        return press;
    }

  private:
    int64_t _frame = 0;
    int64_t _lastPress = -1000;
};

// Both buttons at a person's pace, without reading anything: 250 ms after it sees a button lit
// it presses it (Attack first), at most four times a second.
class BothButtons : public Bot {
  public:
    std::string Duel(const std::deque<View>& seen) override {
        ++_frame;
        if (seen.size() <= Reader::ReactionFrames || _frame - _lastPress < Reader::PressGap)
            return "";
        const View& v = seen[seen.size() - 1 - Reader::ReactionFrames];
        const char* press = v.attack ? "click attackButton" : v.throwLit ? "click throwButton" : "";
        if (*press) _lastPress = _frame;
        return press;
    }

  private:
    int64_t _frame = 0;
    int64_t _lastPress = -1000;
};

std::unique_ptr<Bot> MakeBot(const std::string& name) {
    if (name == "idle") return std::make_unique<Idle>();
    if (name == "attack") return std::make_unique<OneButton>("attackButton");
    if (name == "throw") return std::make_unique<OneButton>("throwButton");
    if (name == "reader") return std::make_unique<Reader>();
    if (name == "both") return std::make_unique<BothButtons>();
    return nullptr;
}

// ---- one duel, in a process of its own ----

struct Outcome {
    bool finished = false;
    bool won = false;
    double seconds = 0;  // first lit button to the result
};

// Follows one duel from the lines it is shown; true once the result is up.
struct DuelClock {
    int64_t firstLit = -1;
    Outcome outcome;
    bool See(const View& v) {
        if (firstLit < 0 && (v.attack || v.throwLit)) firstLit = v.frame;
        if (v.result.empty()) return false;
        outcome.finished = true;
        outcome.won = v.result.find("Complete") != std::string::npos;
        outcome.seconds = firstLit < 0 ? 0 : double(v.frame - firstLit) / FramesPerSecond;
        return true;
    }
    bool TooLong(int64_t frame) const {
        return firstLit >= 0 && frame - firstLit > LongestDuelFrames;
    }
};

// Files and pipes are made and children started one at a time, and every descriptor is closed
// on exec, so that no child holds another's pipe (which would keep its input from ever ending).
std::mutex& SpawnLock() {
    static std::mutex lock;
    return lock;
}

// A fresh data folder whose save puts the player at `level`.
fs::path PrepareFolder(int level, const std::string& tag) {
    static std::atomic<int> n{0};
    const fs::path folder =
        fs::temp_directory_path() / ("kelvarro-bench-bots-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(n++) + "-" + tag);
    fs::create_directories(folder);
    Kelvarro::UserData record = Kelvarro::UserData::NewRecord();
    record.level = level;
    record.skins = std::vector<std::string>{"Humanoid", "Boy", "Girl"};
    record.currentSkin = 1;
    const Kelvarro::SecurityResult sealed =
        Kelvarro::Security::Encrypt(record.ToJson(), Kelvarro::Profile::Passphase());
    std::lock_guard guard(SpawnLock());
    std::ofstream(folder / "save.dat", std::ios::binary) << sealed.text;
    return folder;
}

struct Child {
    pid_t pid = -1;
    std::FILE* in = nullptr;   // its standard input
    std::FILE* out = nullptr;  // its standard output
};

Child Spawn(const std::vector<std::string>& args) {
    std::lock_guard guard(SpawnLock());
    Child child;
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0) return child;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return child;
    }
    std::vector<std::string> all{KELVARRO_BINARY_DIR "/kelvarro"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int failed = posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (failed != 0) {
        child.pid = -1;
        ::close(toChild[1]);
        ::close(fromChild[0]);
        return child;
    }
    child.in = ::fdopen(toChild[1], "w");
    child.out = ::fdopen(fromChild[0], "r");
    return child;
}

// Ends the child: its input closes, which ends a --control run as the player leaving does.
void Finish(Child& child) {
    if (child.in) std::fclose(child.in);
    child.in = nullptr;
    if (child.out) {
        // What it still prints on the way out is read and dropped, so it never blocks.
        char buffer[4096];
        while (std::fread(buffer, 1, sizeof buffer, child.out) > 0) {
        }
        std::fclose(child.out);
    }
    child.out = nullptr;
    if (child.pid > 0) ::waitpid(child.pid, nullptr, 0);
}

bool ReadLine(std::FILE* from, std::string& line) {
    line.clear();
    char buffer[8192];
    while (std::fgets(buffer, sizeof buffer, from)) {
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            return true;
        }
    }
    return !line.empty();
}

std::vector<std::string> CommonFlags(uint64_t seed, const fs::path& folder) {
    // No advertisement is found: the duel is what is measured.
    return {"--headless", "--seed", std::to_string(seed), "--data-dir", folder.string(),
            "--ad-fill",  "0"};
}

Outcome PlayThroughPipe(const std::string& botName, int level, uint64_t seed) {
    const fs::path folder = PrepareFolder(level, botName);
    std::vector<std::string> args = CommonFlags(seed, folder);
    args.push_back("--control");
    Child child = Spawn(args);
    DuelClock clock;
    std::unique_ptr<Bot> bot = MakeBot(botName);
    std::deque<View> seen;
    std::string line;
    int64_t frames = 0;
    while (child.out && ReadLine(child.out, line)) {
        const json j = json::parse(line, nullptr, false);
        if (j.is_discarded()) break;
        View v = Read(j);
        ++frames;
        if (clock.See(v) || clock.TooLong(v.frame)) break;
        seen.push_back(v);
        if (seen.size() > 64) seen.pop_front();
        std::string command;
        if (!v.startWar) {
            // FIGHT! once the splash has gone, again now and then until the duel opens (a
            // press while the change to the duel runs does nothing).
            if (!v.splash && frames % 60 == 0) command = "click fightButton";
        } else {
            command = bot->Duel(seen);
        }
        command.push_back('\n');
        std::fputs(command.c_str(), child.in);
        std::fflush(child.in);
    }
    Finish(child);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return clock.outcome;
}

// The program's own player, followed through its trace.
Outcome PlayBuiltIn(int level, uint64_t seed) {
    const fs::path folder = PrepareFolder(level, "builtin");
    std::vector<std::string> args = CommonFlags(seed, folder);
    for (const char* a : {"--autoplay", "--levels", "1", "--trace"}) args.push_back(a);
    Child child = Spawn(args);
    if (child.in) std::fclose(child.in);
    child.in = nullptr;
    DuelClock clock;
    json last = json::object();
    std::string line;
    while (child.out && ReadLine(child.out, line)) {
        json j = json::parse(line, nullptr, false);
        if (j.is_discarded()) continue;  // the built-in player's own lines
        // A trace line holds what changed; the keys not in it kept their last values.
        for (auto& [key, value] : j.items()) last[key] = value;
        if (clock.See(Read(last))) break;
    }
    Finish(child);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return clock.outcome;
}

// ---- the tally ----

struct Band {
    int from, to;
    std::string Name() const { return std::to_string(from) + "_" + std::to_string(to); }
};

struct Result {
    std::string bot;
    int level;
    uint64_t seed;
    Outcome outcome;
};

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * values.size()));
    return values[at];
}

std::vector<std::string> BotNames() {
    std::vector<std::string> names{"idle", "attack", "throw", "both", "reader", "builtin"};
    const char* env = std::getenv("KELVARRO_BENCH_BOTS");
    if (!env) return names;
    std::vector<std::string> chosen;
    std::stringstream list(env);
    for (std::string name; std::getline(list, name, ',');)
        if (std::find(names.begin(), names.end(), name) != names.end()) chosen.push_back(name);
    return chosen;
}

void DuelBots(benchmark::State& state) {
    const int seeds = EnvNumber("KELVARRO_BENCH_SEEDS", 20);
    const int levels = EnvNumber("KELVARRO_BENCH_LEVELS", 60);
    const int jobs = EnvNumber("KELVARRO_BENCH_JOBS", 3);
    const std::vector<std::string> bots = BotNames();
    if (!fs::exists(KELVARRO_BINARY_DIR "/kelvarro")) {
        state.SkipWithError("build the program first: " KELVARRO_BINARY_DIR "/kelvarro");
        return;
    }
    // A child that ends before its duel does (a crash) leaves a pipe that refuses the next line;
    // that is the duel's end, not a signal that ends the bench.
    ::signal(SIGPIPE, SIG_IGN);

    std::vector<Result> results;
    for (auto _ : state) {
        std::vector<Result> todo;
        for (const std::string& bot : bots)
            for (int level = 1; level <= levels; ++level)
                for (int seed = 1; seed <= seeds; ++seed)
                    todo.push_back({bot, level, static_cast<uint64_t>(seed), {}});
        std::atomic<size_t> next{0};
        std::vector<std::thread> workers;
        for (int j = 0; j < jobs; ++j)
            workers.emplace_back([&] {
                for (size_t i; (i = next++) < todo.size();) {
                    Result& r = todo[i];
                    r.outcome = r.bot == "builtin" ? PlayBuiltIn(r.level, r.seed)
                                                   : PlayThroughPipe(r.bot, r.level, r.seed);
                }
            });
        for (std::thread& w : workers) w.join();
        results = std::move(todo);
    }

    if (std::getenv("KELVARRO_BENCH_EACH"))
        for (const Result& r : results)
            std::fprintf(stderr, "duel %s %d %llu %s %.1f\n", r.bot.c_str(), r.level,
                         static_cast<unsigned long long>(r.seed),
                         !r.outcome.finished ? "unfinished"
                         : r.outcome.won     ? "win"
                                             : "loss",
                         r.outcome.seconds);
    std::vector<Band> bands;
    for (int from = 1; from <= levels; from += 10)
        bands.push_back({from, std::min(from + 9, levels)});
    std::fprintf(stderr, "%d seeds; wins in %% and duels' p50/p90 in seconds, by band:\n", seeds);
    std::fprintf(stderr, "%-8s", "levels");
    for (const std::string& bot : bots) std::fprintf(stderr, " | %-20s", bot.c_str());
    std::fprintf(stderr, "\n");
    int unfinished = 0;
    for (const Result& r : results) unfinished += !r.outcome.finished;
    const auto tally = [&](const std::string& bot, int from, int to) {
        int wins = 0, played = 0;
        std::vector<double> seconds;
        for (const Result& r : results) {
            if (r.bot != bot || r.level < from || r.level > to) continue;
            ++played;
            wins += r.outcome.won;
            seconds.push_back(r.outcome.seconds);
        }
        return std::tuple{played ? 100.0 * wins / played : 0.0, Percentile(seconds, 0.5),
                          Percentile(seconds, 0.9), played};
    };
    for (const Band& band : bands) {
        std::fprintf(stderr, "%-8s",
                     (std::to_string(band.from) + "-" + std::to_string(band.to)).c_str());
        for (const std::string& bot : bots) {
            auto [pct, p50, p90, played] = tally(bot, band.from, band.to);
            state.counters[bot + "_" + band.Name()] = pct;
            state.counters[bot + "_p50_s_" + band.Name()] = p50;
            state.counters[bot + "_p90_s_" + band.Name()] = p90;
            std::fprintf(stderr, " | %5.0f %% %5.1f %5.1f s", pct, p50, p90);
        }
        std::fprintf(stderr, "\n");
    }
    for (const auto& [name, from, to] :
         {std::tuple{"11_60", 11, 60}, std::tuple{"21_60", 21, 60}}) {
        if (levels < to) continue;
        for (const std::string& bot : bots)
            state.counters[bot + "_" + name] = std::get<0>(tally(bot, from, to));
    }
    state.counters["unfinished"] = unfinished;

    // What the curve must give, checked on what was played (a bot or a band not played is not
    // checked). The built-in player and the two-button one are shown beside the others and held to
    // nothing.
    std::vector<std::string> missed;
    const auto played = [&](const std::string& bot) {
        return std::find(bots.begin(), bots.end(), bot) != bots.end();
    };
    const auto rate = [&](const std::string& bot, int from, int to) {
        return std::get<0>(tally(bot, from, to));
    };
    const auto need = [&](bool ok, const std::string& what) {
        if (!ok) missed.push_back(what);
    };
    if (levels >= 60) {
        for (const char* bot : {"attack", "throw"})
            if (played(bot))
                need(rate(bot, 11, 60) <= 20,
                     std::string(bot) + " alone wins at most 20 % of 11-60");
        if (played("reader")) {
            need(rate("reader", 1, 10) >= 90, "the reader wins at least 90 % of 1-10");
            const double middle = rate("reader", 21, 40), late = rate("reader", 41, 60);
            need(middle >= 40 && middle <= 80, "the reader wins 40 to 80 % of 21-40");
            need(late >= 20 && late <= 60, "the reader wins 20 to 60 % of 41-60");
            double oneButton = 0;
            for (const char* bot : {"attack", "throw"})
                if (played(bot)) oneButton = std::max(oneButton, rate(bot, 21, 60));
            need(rate("reader", 21, 60) >= oneButton + 30,
                 "the reader beats the better one-button player by 30 points on 21-60");
        }
    }
    if (played("idle")) need(rate("idle", 1, levels) == 0, "doing nothing loses every level");
    for (size_t b = 1; b < bands.size() && played("reader"); ++b)
        need(rate("reader", bands[b - 1].from, bands[b - 1].to) -
                     rate("reader", bands[b].from, bands[b].to) <=
                 20,
             "no drop above 20 points from band " + bands[b - 1].Name() + " to " + bands[b].Name());
    for (const std::string& bot : bots) {
        if (bot == "builtin" || bot == "both") continue;
        for (const Band& band : bands) {
            auto [pct, p50, p90, count] = tally(bot, band.from, band.to);
            need(p50 <= 20 && p90 <= 45,
                 bot + "'s duels of " + band.Name() + " last at most 20 s (median) and 45 s (p90)");
        }
    }
    for (const std::string& what : missed) std::fprintf(stderr, "missed: %s\n", what.c_str());
    std::fprintf(stderr, "%s\n", missed.empty() ? "the curve gives all it must" : "");
    state.counters["missed"] = static_cast<double>(missed.size());
    state.SetLabel(std::to_string(seeds) + " seeds, levels 1-" + std::to_string(levels) +
                   (missed.empty() ? ", gives all it must" : ", misses " + missed.front()));
}
BENCHMARK(DuelBots)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
