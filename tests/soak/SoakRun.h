#pragma once
// A long run of the whole game as a player plays it: the built-in player plays each level to its
// result, then the run presses next or replay itself, through the input path, and counts the
// frames until the new level's drawing phase. After every level it reads the save file back and
// the process's resident memory.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Game.h"

namespace Kelvarro::Soak {

struct LevelRecord {
    int level = 0;
    bool won = false;
    int64_t playFrames = 0;    // from the drawing phase's first frame to the result
    int64_t reloadFrames = 0;  // from the press of next or replay to the new drawing phase
    // Requests waiting in the scene manager's queue when the button was pressed: the reload
    // queues behind them and the manager takes one per frame.
    int64_t queuedAhead = 0;
    bool saveValid = false;   // the save file opened, read as the game reads it
    int32_t savedPlays = -1;  // the played-game count in it
    int64_t residentBytes = 0;
    int64_t heapBytes = 0;  // live heap, where the allocator tells (0 elsewhere)
};

class SoakRun {
  public:
    explicit SoakRun(int fps = 60);
    ~SoakRun();

    // Plays the next level to its result and on to the next level's drawing phase; false, with
    // `error` set, when the game stops on the way.
    bool PlayLevel(LevelRecord* record, std::string* error);
    const std::vector<LevelRecord>& Levels() const { return _levels; }
    // Several lines: the reload latency of every level, its trend, and the memory figures.
    std::string Summary() const;

  private:
    void Frame();
    bool WaitForDrawingPhase(uint64_t previous, int64_t limit, int64_t* frames);

    std::unique_ptr<Game> _game;
    double _frameSeconds = 1.0 / 60.0;
    int64_t _frame = 0;
    std::vector<LevelRecord> _levels;
};

int64_t ResidentBytes();
int64_t HeapBytes();

}  // namespace Kelvarro::Soak
