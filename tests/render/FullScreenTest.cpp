// The game in a real window on the offscreen driver, at the shapes of today's phones, with and
// without a phone's insets: the world fills the window edge to edge (what the window shows is
// the game's own picture, pixel for pixel, with no bar), the HUD sits inside the insets, and a
// click at the settings button where the window shows it opens the settings.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/WindowSession.h"
#include "battle/Gameplay.h"
#include "engine/ScreenCapture.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiSystem.h"
#include "platform/sdl/Gl.h"
#include "platform/sdl/RenderSystem.h"
#include "scenes/SceneManager.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/TestWorld.h"

using engine::UiRect;
using Kelvarro::Gameplay;

namespace {

struct Phone {
    const char* name;
    int width, height;
    engine::ScreenInsets system;
};

// The phone's insets, from the first frame on, as a backend would report them.
struct Insets : Kelvarro::FrameDriver {
    explicit Insets(engine::ScreenInsets i) : insets(i) {}
    void BeforeFrame(engine::World& world, int64_t) override {
        engine::UiSystem::Of(world).SetInsets(engine::InsetSource::System, insets);
    }
    engine::ScreenInsets insets;
};

class FullScreen : public ::testing::TestWithParam<Phone> {};

TEST_P(FullScreen, TheWorldFillsTheWindowTheHudKeepsToTheInsetsAndPressesLandWhereShown) {
    REQUIRE_RENDERER();  // also keeps the GL driver loaded once this run's window closes
    setenv("ALSOFT_DRIVERS", "null", 0);
    const Phone& phone = GetParam();
    Kelvarro::Testing::TempDataDir data;
    std::vector<std::unique_ptr<Kelvarro::FrameDriver>> drivers;
    drivers.push_back(std::make_unique<Insets>(phone.system));
    Kelvarro::WindowRunOptions options;
    options.width = phone.width;
    options.height = phone.height;
    options.fixedStep = true;
    Kelvarro::WindowSession session(options, drivers);
    std::string error;
    ASSERT_EQ(session.Open(false, &error), 0) << error;
    auto splashGone = [] {
        auto* scenes = Kelvarro::SceneManager::Instance();
        return Gameplay::Instance() && scenes && scenes->loadingScreen &&
               !scenes->loadingScreen->GetTransform().Parent()->GetGameObject().ActiveSelf();
    };
    for (int i = 0; i < 120 && !splashGone(); ++i) ASSERT_TRUE(session.Frame());
    ASSERT_TRUE(splashGone());
    engine::World& world = engine::World::Current();

    // The game's picture is the whole window: its size, and every pixel the window shows.
    int dw = 0, dh = 0;
    session.Window().DrawableSize(&dw, &dh);
    EXPECT_EQ(world.ScreenWidth(), dw);
    EXPECT_EQ(world.ScreenHeight(), dh);
    auto* render = dynamic_cast<platform::sdl::RenderSystem*>(engine::ScreenCapture::Capturer());
    ASSERT_TRUE(render);
    int fw = 0, fh = 0;
    const std::vector<uint8_t> frame = render->LastFrame(&fw, &fh);
    session.PresentAgain();  // the window's pixels, read back before the next frame
    std::vector<uint8_t> shown(static_cast<size_t>(dw) * dh * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(0, 0, dw, dh, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
    ASSERT_EQ(fw, dw);
    ASSERT_EQ(fh, dh);
    // Rows of the frame run from the top, the window's from the bottom.
    int differing = 0;
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
            for (int c = 0; c < 3; ++c)
                if (frame[(static_cast<size_t>(dh - 1 - y) * dw + x) * 4 + c] !=
                    shown[(static_cast<size_t>(y) * dw + x) * 4 + c])
                    ++differing;
    EXPECT_EQ(differing, 0) << "the window shows something besides the game's picture";

    // The HUD inside the insets.
    engine::UiSystem& ui = engine::UiSystem::Of(world);
    const UiRect safe = ui.SafeArea(world);
    EXPECT_EQ(safe.yMax, dh - phone.system.top);
    EXPECT_EQ(safe.yMin, phone.system.bottom);
    Gameplay& level = *Gameplay::Instance();
    for (const engine::Component* hud :
         {static_cast<const engine::Component*>(level.settingButton.Get()),
          static_cast<const engine::Component*>(level.refreshButton.Get()),
          static_cast<const engine::Component*>(level.fightButton.Get()),
          static_cast<const engine::Component*>(level.inkFillImage.Get())}) {
        const UiRect r = ui.ScreenRect(world, hud->GetGameObject());
        EXPECT_TRUE(r.xMin >= safe.xMin && r.xMax <= safe.xMax && r.yMin >= safe.yMin &&
                    r.yMax <= safe.yMax)
            << hud->GetGameObject().Name() << " leaves the safe area";
    }

    // A click where the window shows the gear opens the settings.
    const UiRect gear = ui.ScreenRect(world, level.settingButton->GetGameObject());
    SDL_Event click{};
    click.button.windowID = SDL_GetWindowID(session.Window().Handle());
    click.button.button = SDL_BUTTON_LEFT;
    click.button.x = static_cast<int>(gear.Center().x);
    click.button.y = static_cast<int>(dh - gear.Center().y);  // window rows from the top
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.state = SDL_PRESSED;
    SDL_PushEvent(&click);
    ASSERT_TRUE(session.Frame());
    click.type = SDL_MOUSEBUTTONUP;
    click.button.state = SDL_RELEASED;
    SDL_PushEvent(&click);
    auto settingsUp = [] {
        const auto names = Kelvarro::SceneManager::Instance()->VisiblePopupNames();
        return !names.empty() && names.back() == "Settings";
    };
    for (int i = 0; i < 30 && !settingsUp(); ++i) ASSERT_TRUE(session.Frame());
    EXPECT_TRUE(settingsUp());
    session.Finish();
}

INSTANTIATE_TEST_SUITE_P(Phones, FullScreen,
                         ::testing::Values(Phone{"360x640", 360, 640, {}},
                                           Phone{"390x844", 390, 844, {}},
                                           Phone{"412x915", 412, 915, {}},
                                           Phone{"360x640_insets", 360, 640, {0, 24, 0, 30}},
                                           Phone{"390x844_insets", 390, 844, {0, 34, 0, 47}},
                                           Phone{"412x915_insets", 412, 915, {0, 34, 0, 47}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
