/*
 * Builds one game on a clean slate, advances it frame by frame and takes it down in a fixed order.
 * The constructor resets the singletons and installs the local services before the first scene
 * loads, and runs the start hook last, on a loaded game.
 */
#include "app/Game.h"

#include "content/Content.h"
#include "core/GameManager.h"
#include "core/Singleton.h"
#include "sdk/Services.h"

namespace Kelvarro {

Game::Game(engine::Clock* clock) {
    SingletonRegistry::ResetAll();
    GameManager::ResetForTests();
    sdk::InstallLocalServices();
    _world = std::make_unique<engine::World>(clock);
    Content::RegisterScenes(*_world);
    _world->LoadSceneNow("GameManager");
    if (StartHook()) StartHook()(*this);
}

std::function<void(Game&)>& Game::StartHook() {
    static std::function<void(Game&)> hook;
    return hook;
}

void Game::SetStartHook(std::function<void(Game&)> hook) {
    StartHook() = std::move(hook);
}

Game::~Game() {
    Quit();
    // The services' workers are joined before the world and the managers they report to go.
    sdk::Services::Clear();
    _world.reset();
    SingletonRegistry::ResetAll();
}

void Game::Step(double seconds) {
    if (auto* manual = _world->GetManualClock()) manual->Advance(seconds);
    _world->Tick();
}

void Game::Quit() {
    // The destructor quits too, so the flag keeps an earlier explicit quit from notifying the
    // world twice.
    if (_quit || !_world) return;
    _quit = true;
    _world->NotifyQuit();
}

}  // namespace Kelvarro
