#pragma once
// Whole-game runs under a fault: the game started as the program starts it, the built-in player
// pressing through the input path, and the save file read back the way the game reads it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/Autoplay.h"
#include "app/Game.h"
#include "data/UserData.h"

namespace Kelvarro::Faults {

// The record in the save file, or nothing when the file is missing or does not open.
std::optional<UserData> ReadSave(const std::string& path);
// Writes `record` as the game writes it.
void WriteSave(const std::string& path, const UserData& record);
// The file's bytes; empty when it cannot be read.
std::string FileBytes(const std::string& path);

class PlayedGame {
  public:
    PlayedGame();
    ~PlayedGame();

    Game& GetGame() { return *_game; }
    engine::World& World() { return _game->World(); }
    // Plays on until `levels` more levels have finished or `maxFrames` have run; returns the
    // number of levels that finished.
    int PlayLevels(int levels, int64_t maxFrames = 60 * 60 * 5);
    void Frames(int64_t count);
    int FinishedLevels() const { return _player.FinishedLevels(); }
    int64_t FramesRun() const { return _frame; }

  private:
    void Frame();

    std::unique_ptr<Game> _game;
    Autoplay _player{std::nullopt, nullptr};
    int64_t _frame = 0;
};

}  // namespace Kelvarro::Faults
