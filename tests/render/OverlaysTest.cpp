// The services' overlays the window draws over the game: a toast, the ad simulator's banner
// and its full-screen advertisement with the close control.
#include <gtest/gtest.h>

#include "app/ServiceOverlays.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "platform/sdl/RenderSystem.h"
#include "sdk/Services.h"
#include "sdk/ads/AdSimulator.h"
#include "sdk/java/Toasts.h"
#include "tests/render/RenderFixture.h"

using engine::Color;
using render_test::OffscreenWindow;
using render_test::Picture;

namespace {

struct OverlayScene {
    engine::World world;
    platform::sdl::RenderSystem* render = nullptr;
    engine::LogCapture quiet;

    OverlayScene() {
        auto owned = std::make_unique<platform::sdl::RenderSystem>(
            OffscreenWindow::Get().Renderer(), nullptr);
        render = owned.get();
        render->SetOverlayPainter(Kelvarro::DrawServiceOverlays);
        world.AddSystem(std::move(owned), typeid(platform::sdl::RenderSystem));
        sdk::java::Toasts::Clear();
    }
    ~OverlayScene() {
        sdk::java::Toasts::Clear();
        sdk::Services::Set<sdk::AdMediation>(nullptr);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.GetManualClock()->Advance(1.0 / 60);
            world.Tick();
        }
    }
    Picture Read(const char* name) { return render_test::LastFrame(*render, name); }
};

constexpr Color Clear{0.1f, 0.12f, 0.18f};  // the frame with no camera at all

}  // namespace

TEST(ServiceOverlays, AToastShowsItsTextOnADarkPillAndThenGoes) {
    REQUIRE_RENDERER();
    OverlayScene s;
    s.Frames(1);
    sdk::java::Toasts::Show("No video available right now", sdk::java::Toasts::LengthShort);
    s.Frames(30);
    Picture p = s.Read("toast");
    // Around a fifth of the way up, in the middle: white letters on the pill.
    int white = p.Count(60, 170, 420, 70, Color::White(), 40);
    int pill = p.Count(60, 170, 420, 70, {0.12f, 0.12f, 0.14f}, 12);
    EXPECT_GT(white, 400);
    EXPECT_GT(pill, 4000);
    s.Frames(400);  // a short toast lasts a few seconds
    EXPECT_EQ(s.Read("toast_gone").Count(60, 170, 420, 70, Color::White(), 40), 0);
}

TEST(ServiceOverlays, TheBannerAndTheAdvertisementCoverTheGame) {
    REQUIRE_RENDERER();
    OverlayScene s;
    auto owned = std::make_unique<sdk::AdSimulator>();
    sdk::AdSimulator* ads = owned.get();
    sdk::Services::Set<sdk::AdMediation>(std::move(owned));
    ads->Init("test-key");
    ads->LoadBanner(sdk::BannerSize::Smart, sdk::BannerPosition::Bottom);
    ads->Advance(5);
    ads->DisplayBanner();
    ASSERT_TRUE(ads->Banner().visible);
    s.Frames(1);
    Picture banner = s.Read("banner");
    const sdk::ScreenRect& r = ads->Banner().rect;
    int top = static_cast<int>((r.y + r.height) * 960);
    EXPECT_TRUE(render_test::IsNear(banner.Pixel(270, top - 3), {0.98f, 0.98f, 1}, 12));
    EXPECT_TRUE(render_test::IsNear(banner.Pixel(270, top + 10), Clear, 2));

    ads->LoadInterstitial();
    ads->Advance(5);
    ASSERT_TRUE(ads->IsInterstitialReady());
    ads->ShowInterstitial("level_end");
    s.Frames(1);
    Picture ad = s.Read("advertisement");
    EXPECT_TRUE(render_test::IsNear(ad.Pixel(5, 955), {0.08f, 0.06f, 0.16f}, 10));  // the backdrop
    const sdk::ScreenRect& close = ads->Overlay().closeButton;
    auto closeX = static_cast<int>((close.x + close.width / 2) * 540);
    auto closeY = static_cast<int>((close.y + close.height / 2) * 960);
    // Below the X, inside the round button.
    EXPECT_FALSE(render_test::IsNear(ad.Pixel(closeX, closeY + 24), Color::White(), 40));
    ads->Advance(3);  // the close control comes after a moment
    ASSERT_TRUE(ads->Overlay().closeAvailable);
    s.Frames(1);
    EXPECT_TRUE(render_test::IsNear(s.Read("advertisement_close").Pixel(closeX, closeY + 24),
                                    {0.93f, 0.93f, 0.93f}, 40));
}
