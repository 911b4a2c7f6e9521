#pragma once
// `--autoplay`: a built-in player. It draws a stroke, presses fight, then presses attack and
// throw whenever they are enabled, and next or replay once a level is over, all through the
// same pointer events a person's finger makes. Each finished level prints one line:
// "level <n>: win after <frames> frames" (or "loss"); with a level limit the run ends after
// that many finished levels. It hears of a level's start, its duel and its end from the battle's
// announcements (core/LevelAnnouncer.h).
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/FrameDriver.h"
#include "core/LevelAnnouncer.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {
class Button;
class GameObject;
}  // namespace engine

namespace Kelvarro {

class Gameplay;

class Autoplay : public FrameDriver {
  public:
    explicit Autoplay(std::optional<int> levels = std::nullopt, std::FILE* out = stdout);
    // Its listener holds on to it.
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    void BeforeFrame(engine::World& world, int64_t frame) override;
    void AfterFrame(engine::World& world, int64_t frame) override;
    bool Finished() const override { return _levels && _finished >= *_levels; }
    bool Ends() const override { return _levels.has_value(); }

    int FinishedLevels() const { return _finished; }
    const std::vector<std::string>& Lines() const { return _lines; }

  private:
    enum class Phase { Waiting, Drawing, Fighting, Result };
    // Begins to listen to the battle in `world`, once per world.
    void Listen(engine::World& world);
    void Hear(const LevelNews& news);
    void StartLevel(Gameplay& gameplay);
    // Presses at the button's centre this frame and lets go on the next; false if it cannot.
    bool Press(engine::World& world, engine::Button* button);
    void Draw(engine::World& world, Gameplay& gameplay);

    std::optional<int> _levels;
    std::FILE* _out;
    std::vector<std::string> _lines;
    engine::Object _ear;  // what the listener belongs to: tracked by the world played in
    engine::Ref<Gameplay> _gameplay;
    std::optional<uint64_t> _started;  // a battle that has started, not yet taken up
    bool _fighting = false;            // the duel of the level played has opened
    std::optional<bool> _ended;        // the level played ended: true for a win
    Phase _phase = Phase::Waiting;
    int _finished = 0;
    int64_t _levelFrames = 0;
    int _strokeStep = -1;  // -1: no stroke yet
    bool _releasePending = false;
    engine::Vector2 _releaseAt{};
    int _fightWait = 0;  // frames since fight was pressed while the fight button is still there
    std::optional<float> _adSince;  // real time at which an advertisement began to cover the game
    int _adBackFrames = 0;
};

}  // namespace Kelvarro
