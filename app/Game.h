#pragma once
// One running game: the engine world with the authored scenes registered, the local services
// installed and the first scene loaded. The program, the whole-game tests and the benchmarks
// all start the game this way.
#include <functional>
#include <memory>

#include "engine/Clock.h"
#include "engine/World.h"

namespace Kelvarro {

class Game {
  public:
    // With no clock the world runs on its own manual clock (headless).
    explicit Game(engine::Clock* clock = nullptr);
    // Quits, stops every service (see sdk::Services), then takes the world down.
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    engine::World& World() { return *_world; }
    // Headless: moves the manual clock by `seconds` and runs one frame.
    void Step(double seconds = 1.0 / 60.0);
    void StepFrames(int frames, double seconds = 1.0 / 60.0) {
        for (int i = 0; i < frames; ++i) Step(seconds);
    }
    // The quit notification, as when the player leaves.
    void Quit();
    // Runs at the end of every Game's start: the program adds what watches the game (services).
    static void SetStartHook(std::function<void(Game&)> hook);

  private:
    static std::function<void(Game&)>& StartHook();
    std::unique_ptr<engine::World> _world;
    bool _quit = false;
};

}  // namespace Kelvarro
