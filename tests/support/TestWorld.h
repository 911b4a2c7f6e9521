#pragma once
// A headless world on a manual clock, for unit tests of engine and game components.
#include <filesystem>
#include <string>

#include "engine/World.h"

namespace Kelvarro::Testing {

class TestWorld {
  public:
    TestWorld();
    ~TestWorld();
    // Runs before every new world and after it is gone: the global state of a layer above the
    // engine (its managers), hooked on by that layer's fixtures.
    static void AddReset(void (*reset)());

    engine::World& World() { return *_world; }
    engine::ManualClock& Clock() { return *_world->GetManualClock(); }
    // Advances the clock by `seconds` and runs one frame, `count` times.
    void Frame(int count = 1, double seconds = 1.0 / 60.0);
    // Input in screen pixels, origin at the bottom-left, as a backend reports it.
    void PointerDown(float x, float y);
    void PointerMove(float x, float y);
    void PointerUp(float x, float y);
    void Key(engine::KeyCode key);  // down this frame, up the next

  private:
    std::unique_ptr<engine::World> _world;
};

// A fresh, empty folder that is removed with the object; becomes the persistent data folder.
class TempDataDir {
  public:
    TempDataDir();
    ~TempDataDir();
    const std::filesystem::path& Path() const { return _path; }

  private:
    std::filesystem::path _path;
    std::string _previous;
};

// A path under the system's temporary folder that names this test program's process, so that
// two runs at once (two checkouts, two build folders) never share or remove each other's files.
std::filesystem::path ScratchPath(const std::string& name);

}  // namespace Kelvarro::Testing
