/*
 * Plays the whole game level after level in one process and measures how it holds up. Each
 * PlayLevel call lets an Autoplay reach a result, presses next or replay through the input queue,
 * waits until a battle with another instance id has started, then reads the save back and takes
 * memory figures. A call that succeeds ends inside the next level's drawing phase, where the
 * following call begins, so only the first one waits at its start. Records join _levels only after
 * a level went all the way through; level numbers and Summary rest on that list.
 */
#include "tests/soak/SoakRun.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/Autoplay.h"
#include "battle/Gameplay.h"
#include "data/Profile.h"
#include "data/Security.h"
#include "engine/AtomicFile.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "scenes/SceneManager.h"
#include "sdk/Services.h"
#include "services/GameServices.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVARRO_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// A compiler may report the sanitizer through this macro, through __has_feature, or both; a second
// identical define is legal.
#define KELVARRO_ASAN 1
#endif
#ifdef KELVARRO_ASAN
// The sanitizer's allocator interface (its header does not come with every compiler here).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace Kelvarro::Soak {

namespace {

// Ten minutes of game time for one level: a hard level's even duel can last minutes.
constexpr int64_t MaxPlayFrames = 60 * 60 * 10;
constexpr int64_t MaxReloadFrames = 60 * 60;  // one minute from the press to the next level

// Null counts as not usable, so callers can pass a handle's Get() unchecked.
bool Usable(engine::Button* button) {
    return button && button->GetGameObject().ActiveInHierarchy() && button->IsActiveAndEnabled() &&
           button->IsInteractable();
}

// Writes the count only when reading, decrypting and parsing have all succeeded; after a failure
// the caller's record keeps its -1.
bool SaveIsValid(int32_t* plays) {
    Profile::WaitForSaves();  // what the frames so far have saved
    const engine::ReadResult file =
        engine::ReadFileLimited(Profile::SavePath(), Profile::MaxSaveFileBytes);
    if (file.status != engine::ReadStatus::Ok) return false;
    const SecurityResult plain =
        Security::Decrypt(Profile::WithoutByteOrderMark(file.content), Profile::Passphase());
    if (!plain) return false;
    const UserDataParse parsed = UserData::FromJson(plain.text);
    if (parsed.status != UserDataParse::Status::Ok) return false;
    *plays = parsed.record.playCount;
    return true;
}

}  // namespace

// The second number in statm counts resident pages: 25600 pages of 4096 bytes make 100 MiB. If the
// file cannot be read, the result is 0.
int64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

int64_t HeapBytes() {
#ifdef KELVARRO_ASAN
    // The sanitizer serves allocations from its own heap, which glibc's mallinfo2 knows nothing
    // about.
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    return static_cast<int64_t>(mallinfo2().uordblks);
#endif
}

SoakRun::SoakRun(int fps) : _game(std::make_unique<Game>()), _frameSeconds(1.0 / fps) {
    // As the program starts it: the watcher that counts played games, which the save then keeps.
    if (!_game->World().FindObjectOfType<GameServices>()) GameServices::Create();
}

SoakRun::~SoakRun() {
    // Members die only after this body, so without the explicit reset the services would be
    // cleared while the game still exists.
    _game.reset();
    sdk::Services::Clear();
}

void SoakRun::Frame() {
    ++_frame;
    _game->Step(_frameSeconds);
}

// Looks before it steps, so `frames` is the number of frames stepped, 0 if the battle had already
// started. Battles are told apart by instance id because a new object may reuse the old one's
// address. On failure `frames` is left as it was.
bool SoakRun::WaitForDrawingPhase(uint64_t previous, int64_t limit, int64_t* frames) {
    for (int64_t n = 0; n < limit; ++n) {
        Gameplay* battle = Gameplay::Instance();
        if (battle && battle->InstanceId() != previous && battle->HasStarted()) {
            *frames = n;
            return true;
        }
        Frame();
    }
    return false;
}

bool SoakRun::PlayLevel(LevelRecord* record, std::string* error) {
    *record = LevelRecord{};
    // Numbered from the finished levels, so a level that failed does not use up its number.
    record->level = static_cast<int>(_levels.size()) + 1;
    int64_t frames = 0;
    if (_levels.empty() && !WaitForDrawingPhase(0, MaxReloadFrames, &frames)) {
        *error = "the first level never reached its drawing phase";
        return false;
    }
    Gameplay* battle = Gameplay::Instance();
    // Kept to recognise this battle at its result and to tell it from the one that the reload
    // brings.
    const uint64_t level = battle->InstanceId();

    // The built-in player plays this one level and stops at its result. Every tenth level it
    // stands still once the duel is open, so that the enemy wins and replay gets pressed too.
    Autoplay player(1, nullptr);
    const bool standStill = record->level % 10 == 0;
    for (int64_t n = 0; n < MaxPlayFrames && !player.Finished(); ++n) {
        ++_frame;
        // On a stand-still level only BeforeFrame is dropped, and only while the duel is open;
        // AfterFrame still follows each step so that the player can learn of the result. This loop
        // steps the game itself, so it has to advance _frame as Frame() does.
        Gameplay* now = Gameplay::Instance();
        if (!standStill || !now || !now->IsReadyForWar())
            player.BeforeFrame(_game->World(), _frame);
        _game->Step(_frameSeconds);
        player.AfterFrame(_game->World(), _frame);
    }
    if (!player.Finished()) {
        *error = "level " + std::to_string(record->level) + " found no result";
        return false;
    }
    record->playFrames = 0;
    if (!player.Lines().empty()) {
        const std::string& line = player.Lines().back();  // "level 1: win after 812 frames"
        // The sample line above gives won = true and playFrames = 812.
        record->won = line.find(": win") != std::string::npos;
        std::sscanf(line.c_str() + line.find("after"), "after %lld",
                    reinterpret_cast<long long*>(&record->playFrames));
    }

    // Next or replay, pressed and let go as a finger does, once the button takes presses.
    engine::Button* button = nullptr;
    // Buttons are read only while the finished battle is still the current one. Next is preferred,
    // and replay is taken when next is not usable. The look comes before the step, so a button
    // that is ready at once costs no frame.
    for (int64_t n = 0; n < MaxReloadFrames && !button; ++n) {
        battle = Gameplay::Instance();
        if (battle && battle->InstanceId() == level) {
            if (Usable(battle->nextButton.Get()))
                button = battle->nextButton.Get();
            else if (Usable(battle->replayButton.Get()))
                button = battle->replayButton.Get();
        }
        if (!button) Frame();
    }
    if (!button) {
        *error = "level " + std::to_string(record->level) + " shows neither next nor replay";
        return false;
    }
    engine::World& world = _game->World();
    const engine::Vector2 at =
        engine::UiSystem::Of(world).ScreenRect(world, button->GetGameObject()).Center();
    // Read before the press, so the reload's own request is not counted.
    if (SceneManager* scenes = SceneManager::Instance())
        record->queuedAhead = static_cast<int64_t>(scenes->QueueLength());
    world.GetInput().PushFinger(engine::FingerPhase::Down, at);
    Frame();
    world.GetInput().PushFinger(engine::FingerPhase::Up, at);
    if (!WaitForDrawingPhase(level, MaxReloadFrames, &frames)) {
        *error = "level " + std::to_string(record->level + 1) + " never reached its drawing phase";
        return false;
    }
    // The wait began after the frame that took the finger down, and its first step takes the
    // finger up: 4 frames of waiting are recorded as 5.
    record->reloadFrames = frames + 1;  // the frame of the press counts
    // A bad save does not fail the call; it is recorded for the caller to judge.
    record->saveValid = SaveIsValid(&record->savedPlays);
    record->residentBytes = ResidentBytes();
    record->heapBytes = HeapBytes();
    _levels.push_back(*record);
    return true;
}

std::string SoakRun::Summary() const {
    std::ostringstream out;
    const size_t n = _levels.size();
    int wins = 0;
    int64_t wonFrames = 0, lostFrames = 0;
    for (const auto& l : _levels) {
        // A bool adds 0 or 1. The averages below are whole-number divisions, each guarded against
        // a count of zero.
        wins += l.won;
        (l.won ? wonFrames : lostFrames) += l.playFrames;
    }
    const int losses = static_cast<int>(n) - wins;
    out << n << " levels, " << wins << " won in " << (wins ? wonFrames / wins : 0)
        << " frames on average, " << losses << " lost in " << (losses ? lostFrames / losses : 0)
        << "\n";
    out << "frames from next/replay to the new level's drawing phase, level by level:\n";
    for (size_t i = 0; i < n; ++i) {
        // Twenty figures to a row; the padding makes each label five characters wide up to 9999,
        // so the rows for 1, 21 and 101 line up.
        if (i % 20 == 0)
            out << "  " << (i + 1)
                << (i + 1 < 10     ? "    "
                    : i + 1 < 100  ? "   "
                    : i + 1 < 1000 ? "  "
                                   : " ")
                << ":";
        out << ' ' << _levels[i].reloadFrames;
        if (i % 20 == 19 || i + 1 == n) out << '\n';
    }
    // One level has no trend: the slope's divisor would be 1 * 1 - 1 * 1 = 0.
    if (n >= 2) {
        // Least-squares slope of the latency over the level number.
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const auto& l : _levels) {
            sx += l.level;
            sy += static_cast<double>(l.reloadFrames);
            sxx += double(l.level) * l.level;
            sxy += double(l.level) * static_cast<double>(l.reloadFrames);
        }
        // Levels 1, 2, 3 with latencies 5, 5, 8 give sx 6, sy 18, sxx 14, sxy 39, so (117 - 108) /
        // (42 - 36) = 1.5 frames per level.
        const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        auto [lo, hi] = std::minmax_element(_levels.begin(), _levels.end(), [](auto& a, auto& b) {
            return a.reloadFrames < b.reloadFrames;
        });
        char line[300];
        std::snprintf(
            line, sizeof line,
            "  min %lld, max %lld, trend %+.3f frames per level; requests queued ahead of "
            "the reload: %lld at level 1, %lld at level %zu\n",
            static_cast<long long>(lo->reloadFrames), static_cast<long long>(hi->reloadFrames),
            slope, static_cast<long long>(_levels.front().queuedAhead),
            static_cast<long long>(_levels.back().queuedAhead), n);
        out << line;
    }
    // Takes a level number counted from 1, which must lie within 1 to n.
    auto memoryAt = [&](size_t level) {
        const LevelRecord& l = _levels[level - 1];
        char line[200];
        std::snprintf(line, sizeof line, "  after level %zu: resident %.1f MiB, heap %.1f MiB\n",
                      level, l.residentBytes / 1048576.0, l.heapBytes / 1048576.0);
        out << line;
    };
    out << "memory:\n";
    std::vector<size_t> marks{1, 20, 100, 200, 500, 1000, n};
    // unique drops only neighbouring duplicates, hence the sort first. With n = 200 the mark 200
    // occurs twice, is printed once, and 500 and 1000 are skipped below; with n = 0 nothing is
    // printed.
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    for (size_t level : marks)
        if (level >= 1 && level <= n) memoryAt(level);
    return out.str();
}

}  // namespace Kelvarro::Soak
