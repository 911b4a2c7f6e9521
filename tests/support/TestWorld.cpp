/*
 * Gives a test a fresh engine world, moved by hand, and a data folder of its own. Registered
 * resets run before the world is built and after it is destroyed, so global state doesn't pass
 * from one test to the next.
 */
#include "tests/support/TestWorld.h"

#include <unistd.h>

#include <atomic>
#include <random>
#include <vector>

#include "engine/Application.h"
#include "engine/BackgroundWriter.h"

namespace Kelvarro::Testing {

namespace {
// A local static is built on first use, so globals in other files can register during their own
// initialisation, whatever the order.
std::vector<void (*)()>& Resets() {
    static std::vector<void (*)()> resets;
    return resets;
}
void ResetAll() {
    for (auto reset : Resets()) reset();
}
}  // namespace

void TestWorld::AddReset(void (*reset)()) {
    Resets().push_back(reset);
}

TestWorld::TestWorld() {
    ResetAll();
    _world = std::make_unique<engine::World>();
}

TestWorld::~TestWorld() {
    // The world goes first, so the resets also clear what its destruction leaves behind.
    _world.reset();
    ResetAll();
}

void TestWorld::Frame(int count, double seconds) {
    for (int i = 0; i < count; ++i) {
        // Time moves before the tick: Frame(4, 0.25) makes four ticks over one second.
        Clock().Advance(seconds);
        _world->Tick();
    }
}

void TestWorld::PointerDown(float x, float y) {
    _world->GetInput().PushFinger(engine::FingerPhase::Down, {x, y});
}
void TestWorld::PointerMove(float x, float y) {
    _world->GetInput().PushFinger(engine::FingerPhase::Move, {x, y});
}
void TestWorld::PointerUp(float x, float y) {
    _world->GetInput().PushFinger(engine::FingerPhase::Up, {x, y});
}
// The release is pushed after the frame, so it needs the caller's next Frame to be ticked.
void TestWorld::Key(engine::KeyCode key) {
    engine::InputEvent down{engine::InputEvent::Kind::KeyDown};
    down.key = key;
    _world->GetInput().Push(down);
    Frame();
    engine::InputEvent up{engine::InputEvent::Kind::KeyUp};
    up.key = key;
    _world->GetInput().Push(up);
}

// Builds the name without creating anything; the same name gives the same path throughout a
// process.
std::filesystem::path ScratchPath(const std::string& name) {
    return std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
}

TempDataDir::TempDataDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    _path = std::filesystem::temp_directory_path() /
            ("kelvarro-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(_path);
    // Kept for the destructor to restore, so nested folders must end in reverse order.
    _previous = engine::Application::ChosenDataPath();
    engine::Application::SetPersistentDataPath(_path.string());
}

TempDataDir::~TempDataDir() {
    // What the game handed its writer lands before the folder goes, and the writer's thread
    // ends with the test that started it.
    engine::BackgroundWriter::Shared().Stop();
    engine::Application::SetPersistentDataPath(_previous);
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

}  // namespace Kelvarro::Testing
