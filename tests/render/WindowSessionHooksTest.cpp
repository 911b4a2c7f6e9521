// What a platform around the window hands the session: the system's insets (a page's safe area),
// turned into the game's pixels less what bars already keep clear, and a gate that holds the
// picture on screen while the frames run on (a page waiting for its store).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/WindowSession.h"
#include "engine/World.h"
#include "engine/ui/UiSystem.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::ScreenInsets;
using platform::sdl::ScreenMapping;

// A pure calculation, so it needs no window: each inset is scaled by drawable pixels per window
// unit, then loses the width of the bar on its side, never going below zero.
TEST(InsetsInViewport, ScalesToPixelsAndLeavesOutWhatTheBarsKeepClear) {
    struct Case {
        const char* what;
        ScreenMapping mapping;
        ScreenInsets window, expected;
    };
    // In the first case 780 / 390 gives a scale of 2, so 34 becomes 68 and 59 becomes 118. In the
    // second the scale is 1 and the picture starts at 100 and ends at 640 of 740: 60 - 100 stops
    // at 0, 130 - 100 leaves 30, and 20 stays whole, as no bar lies on that side.
    const Case cases[] = {
        {"a phone at a pixel ratio of 2, the picture all of it",
         {390, 844, 780, 1688, {0, 0, 780, 1688}},
         {0, 34, 0, 59},
         {0, 68, 0, 118}},
        {"a wide window: bars of 100 pixels at the sides swallow a smaller inset",
         {740, 844, 740, 844, {100, 0, 540, 844}},
         {60, 0, 130, 20},
         {0, 0, 30, 20}},
        {"no insets", {540, 960, 540, 960, {0, 0, 540, 960}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Kelvarro::InsetsInViewport(c.window, c.mapping), c.expected);
    }
}

TEST(WindowSessionHooks, TheInsetsReachTheUiAndAClosedGateKeepsThePictureShown) {
    REQUIRE_RENDERER();
    // The final 0 keeps a driver the environment already names; otherwise OpenAL Soft plays to its
    // null output.
    setenv("ALSOFT_DRIVERS", "null", 0);
    Kelvarro::Testing::TempDataDir data;
    std::vector<std::unique_ptr<Kelvarro::FrameDriver>> drivers;
    Kelvarro::WindowRunOptions options;
    options.width = 390;
    options.height = 844;
    options.fixedStep = true;
    Kelvarro::WindowSession session(options, drivers);
    std::string error;
    ASSERT_EQ(session.Open(false, &error), 0) << error;
    bool open = true;
    // The gate captures the flag by reference, so changing the flag later opens or closes it
    // without setting it again.
    session.SetPresentGate([&open] { return open; });
    session.SetSystemInsets({0, 34, 0, 59});
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(session.Frame());
    EXPECT_EQ(session.FrameShown(), 3);
    int dw = 0, dh = 0;
    // The drawable may have more pixels than the window's 844 units, so the expected insets are
    // scaled by the measured ratio.
    session.Window().DrawableSize(&dw, &dh);
    const float scale = static_cast<float>(dh) / 844;
    EXPECT_EQ(engine::UiSystem::Of(engine::World::Current()).Insets(engine::InsetSource::System),
              (ScreenInsets{0, 34 * scale, 0, 59 * scale}));

    open = false;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(session.Frame());
    EXPECT_EQ(session.Frames(), 8);
    EXPECT_EQ(session.FrameShown(), 3) << "the frames ran on, the picture stayed";
    open = true;
    ASSERT_TRUE(session.Frame());
    // FrameShown is the number of the last frame presented, not a count of those presented: 3 + 5
    // + 1 gives 9, though only four reached the screen.
    EXPECT_EQ(session.FrameShown(), 9);
    session.Finish();
}

}  // namespace
