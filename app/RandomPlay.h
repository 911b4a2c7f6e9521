#pragma once
// A seeded monkey: random presses, drags, releases and back-key presses over the whole screen,
// buttons included, through the same input path as a person. It checks the game's invariants
// after every frame (one live battle root, no action held for long, no exception out of game
// code) and keeps the first violations it sees.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/FrameDriver.h"
#include "engine/ErrorBoundary.h"
#include "engine/Math.h"

namespace Kelvarro {

class RandomPlay : public FrameDriver {
  public:
    explicit RandomPlay(uint64_t seed, int64_t frames = 0)
        : _rng(seed), _frames(frames), _errorsStopped(engine::ErrorBoundary::Count()) {}

    void BeforeFrame(engine::World& world, int64_t frame) override;
    void AfterFrame(engine::World& world, int64_t frame) override;
    bool Finished() const override { return _frames > 0 && _framesRun >= _frames; }
    bool Ends() const override { return _frames > 0; }
    // What it did, and every violation it found; false when it found one.
    bool Report() override;

    const std::vector<std::string>& Violations() const { return _violations; }
    int64_t FramesRun() const { return _framesRun; }
    int64_t Presses() const { return _presses; }
    int64_t ButtonPresses() const { return _buttonPresses; }
    int64_t BackPresses() const { return _backPresses; }
    // The longest stretch of game time one scene-manager action stayed current.
    double LongestActionSeconds() const { return _longestAction; }
    // Game time an action may stay current before the run counts it as stuck.
    static constexpr double MaxActionSeconds = 5.0;

  private:
    void Violation(int64_t frame, std::string what);
    engine::Vector2 RandomPoint(engine::World& world);

    std::mt19937_64 _rng;
    int64_t _frames;
    int64_t _framesRun = 0, _presses = 0, _buttonPresses = 0, _backPresses = 0;
    bool _down = false;
    engine::Vector2 _at{};
    uint64_t _action = 0;  // serial of the current action, 0 for none
    double _actionSince = 0, _longestAction = 0;
    int _framesWithoutRoot = 0;
    uint64_t _errorsStopped;  // the error boundary's count after the last frame
    std::vector<std::string> _violations;
};

}  // namespace Kelvarro
