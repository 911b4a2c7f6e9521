/*
 * Brings a seeded game up to its running level, presses its controls and reads back its picture on
 * demand. The render system is held beside the world instead of being added to it, so Draw has to
 * call it by hand. Ads and ShowBanner find the simulator among the services, so they need an open
 * game, and CloseGame clears those services last.
 */
#include "tests/render/GameScreen.h"

#include "engine/Random.h"
#include "engine/World.h"
#include "sdk/Services.h"
#include "tests/support/GameInput.h"

namespace render_test {

void GameScreen::OpenGame(int width, int height, const std::function<void()>& beforeFrames) {
    REQUIRE_RENDERER();
    engine::Random::InitState(7);
    game = std::make_unique<Kelvarro::Game>();
    World().SetScreenSize(width, height);
    render = std::make_unique<platform::sdl::RenderSystem>(OffscreenWindow::Get().Renderer(),
                                                           nullptr, width, height);
    if (beforeFrames) beforeFrames();
    ASSERT_TRUE(FramesUntil([] { return Kelvarro::Gameplay::Instance() != nullptr; }, 120));
    Frames(40);  // the splash is gone
}

void GameScreen::CloseGame() {
    // The world does not own this renderer, so its shutdown is passed on here while both still
    // exist.
    if (render && game) render->OnWorldShutdown(World());
    render.reset();
    game.reset();
    sdk::Services::Clear();
}

sdk::AdSimulator& GameScreen::Ads() {
    return *dynamic_cast<sdk::AdSimulator*>(sdk::Services::Get<sdk::AdMediation>());
}

void GameScreen::ShowBanner() {
    Ads().LoadBanner(sdk::BannerSize::Smart, sdk::BannerPosition::Bottom);
    Frames(40);
    Ads().DisplayBanner();
    Frames(2);
    ASSERT_TRUE(Ads().Banner().visible);
}

void GameScreen::Tap(const engine::Component& c) {
    Kelvarro::Testing::Tap(*game, c);
}

Picture GameScreen::Draw(const std::string& name) {
    render->Render(World());
    return LastFrame(*render, name);
}

}  // namespace render_test
