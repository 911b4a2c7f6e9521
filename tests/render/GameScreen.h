#pragma once
// The whole game at a phone's size, stepped headless on the manual clock (which is faster) and
// drawn on the offscreen window only for the frames a test looks at: the base of the suites
// that check the screens as a player sees them.
#include <functional>
#include <memory>
#include <string>

#include "battle/Gameplay.h"
#include "engine/Log.h"
#include "platform/sdl/RenderSystem.h"
#include "sdk/ads/AdSimulator.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/GameSteps.h"
#include "tests/support/TestWorld.h"

namespace render_test {

struct GameScreen : Kelvarro::Testing::GameSteps {
    // Starts the game at `width` x `height` pixels and runs it until the splash is gone;
    // `beforeFrames` runs once the game and its render system exist, before the first frame.
    void OpenGame(int width, int height, const std::function<void()>& beforeFrames = {});
    // Ends the game and the services it used; the test's TearDown calls it.
    void CloseGame();

    Kelvarro::Gameplay& Level() { return *Kelvarro::Gameplay::Instance(); }
    sdk::AdSimulator& Ads();
    // A banner across the bottom of the screen, loaded and shown.
    void ShowBanner();
    void Tap(const engine::Component& c);
    // The frame as the game stands now, drawn again without a step and dumped under `name`.
    Picture Draw(const std::string& name);

    Kelvarro::Testing::TempDataDir dir;  // the game's save and telemetry go here
    engine::LogCapture quiet;
    std::unique_ptr<platform::sdl::RenderSystem> render;
};

}  // namespace render_test
