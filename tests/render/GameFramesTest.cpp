// Frames of the real game drawn on the offscreen driver: the drawing phase with its gauge and
// buttons, a stroke drawn with the finger, the duel with both warriors, and a result.
#include <gtest/gtest.h>

#include <memory>

#include "battle/Enemy.h"
#include "battle/Gameplay.h"
#include "battle/Layers.h"
#include "battle/Player.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "platform/sdl/RenderSystem.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/GameSteps.h"
#include "tests/support/TestWorld.h"

using engine::Color;
using engine::Vector2;
using engine::Vector3;
using Kelvarro::Gameplay;
using render_test::OffscreenWindow;
using render_test::Picture;

namespace {

// Plays the real game from a fixed random seed, renders it offscreen and looks for the right
// colours where the game's own objects say they should be. A test steps the game to the moment it
// wants, has StartRendering add the renderer to the world, and reads the last rendered frame as a
// picture. At least one frame must therefore run between StartRendering and Read. Rectangles and
// most colours come from the live buttons, images and texts, so a changed layout does not break
// the checks by itself. The duel and the result are reached by Autoplay, the stroke by pushed
// pointer events.
class GameFrames : public ::testing::Test, protected Kelvarro::Testing::GameSteps {
  protected:
    void SetUp() override {
        REQUIRE_RENDERER();
        // Seeded before the game is built, so that random numbers drawn while it starts repeat as
        // well.
        engine::Random::InitState(7);
        game = std::make_unique<Kelvarro::Game>();
    }
    // `game` comes from the base class, which is destroyed after this class's own members. Reset
    // here, the game ends while `dir` and `quiet` still exist.
    void TearDown() override { game.reset(); }

    // Rendering starts with this call; earlier frames run headless, which is faster.
    void StartRendering() {
        // A second call must not add a second renderer to the world.
        if (render) return;
        auto owned = std::make_unique<platform::sdl::RenderSystem>(
            OffscreenWindow::Get().Renderer(), nullptr);
        // Taken before the move, which leaves `owned` empty. From then on `render` only borrows
        // the system and must not be used once the game is gone.
        render = owned.get();
        World().AddSystem(std::move(owned), typeid(platform::sdl::RenderSystem));
    }
    Picture Read(const std::string& name) { return render_test::LastFrame(*render, name); }
    // The share of the rectangle's pixels near `color`.
    static double Share(const Picture& p, engine::UiRect r, Color color, int tolerance) {
        // The rectangle is cut down to whole pixels. An empty one gives 0 instead of dividing by
        // zero, which then fails the "greater than" checks. For example, 1600 matching pixels in a
        // 100 x 40 rectangle give 0.4.
        int x = static_cast<int>(r.xMin), y = static_cast<int>(r.yMin);
        int w = static_cast<int>(r.Width()), h = static_cast<int>(r.Height());
        if (w <= 0 || h <= 0) return 0;
        return static_cast<double>(p.Count(x, y, w, h, color, tolerance)) / (w * h);
    }
    // Only queues the event; the game gets to handle it in the frames stepped afterwards.
    void Push(engine::InputEvent::Kind kind, Vector2 at) {
        engine::InputEvent e{kind};
        e.position = at;
        World().GetInput().Push(e);
    }

    Kelvarro::Testing::TempDataDir dir;  // the game's save and telemetry go here
    platform::sdl::RenderSystem* render = nullptr;
    engine::LogCapture quiet;
};

}  // namespace

TEST_F(GameFrames, DrawingPhaseShowsTheInkGaugeAndTheFourButtons) {
    StartRendering();
    ASSERT_TRUE(FramesUntil([] { return Gameplay::Instance() != nullptr; }, 120));
    Frames(40);  // the loading overlay and the splash are gone
    Gameplay& g = *Gameplay::Instance();
    Picture p = Read("drawing_phase");
    // The expected colour is read from the button's own image. A share above 0.3 is enough,
    // because a label or icon may cover part of the face.
    for (engine::Button* b :
         {g.refreshButton.Get(), g.eraseButton.Get(), g.settingButton.Get(), g.fightButton.Get()}) {
        ASSERT_NE(b, nullptr);
        Color face = b->GetGameObject().GetComponent<engine::Image>()->color;
        EXPECT_GT(Share(p, RectOf(*b), face, 40), 0.3) << b->GetGameObject().Name();
    }
    // A full gauge: its fill shows from end to end.
    EXPECT_GT(Share(p, RectOf(*g.inkFillImage), g.inkFillImage->color, 12), 0.8);
}

TEST_F(GameFrames, AStrokeDrawnWithTheFingerShowsInTheDrawingArea) {
    StartRendering();
    ASSERT_TRUE(FramesUntil([] { return Gameplay::Instance() != nullptr; }, 120));
    Frames(40);
    Gameplay& g = *Gameplay::Instance();
    engine::Camera& camera = *g.m_Camera;
    // Turns a point of the plane z = 0 into pixels, so that the pointer events and the pixels
    // looked at later use the same places.
    auto screen = [&](float x, float y) { return Vector2(camera.WorldToScreenPoint({x, y, 0})); };
    Picture before = Read("stroke_before");

    Push(engine::InputEvent::Kind::PointerDown, screen(-1.5f, -1.5f));
    Frames(1);
    // Twenty moves of 0.15 units along the diagonal, one in each frame: i = 10 gives t = 0 and i =
    // 20 gives 1.5. Stepping between the moves lets the game see the points on the way and not
    // just the last one.
    for (int i = 1; i <= 20; ++i) {
        float t = -1.5f + 3.0f * i / 20;
        Push(engine::InputEvent::Kind::PointerMove, screen(t, t));
        Frames(1);
    }
    Push(engine::InputEvent::Kind::PointerUp, screen(1.5f, 1.5f));
    Frames(2);
    Picture after = Read("stroke_after");

    Color ink = g.linePrefab->startColor;
    int inked = 0, paperBefore = 0;
    // -1, -0.5 and 1.3 fall between the pushed points, so the line joining them is checked too.
    // `paperBefore` counts the points that did not have the ink's colour beforehand; without it, a
    // background of that colour would pass as a stroke.
    for (float t : {-1.0f, -0.5f, 0.3f, 0.9f, 1.3f}) {
        Vector2 at = screen(t, t);
        auto x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        if (render_test::Near(after.Pixel(x, y), ink, 30)) ++inked;
        if (!render_test::Near(before.Pixel(x, y), ink, 30)) ++paperBefore;
    }
    EXPECT_EQ(paperBefore, 5);
    EXPECT_EQ(inked, 5);
    // Away from the stroke the sheet stays clean.
    Vector2 clean = screen(1.2f, -1.2f);
    EXPECT_FALSE(render_test::Near(
        after.Pixel(static_cast<int>(clean.x), static_cast<int>(clean.y)), ink, 30));
}

TEST_F(GameFrames, DuelFrameShowsBothWarriors) {
    // From here on Autoplay plays; this test pushes no input of its own.
    autoplay = std::make_unique<Kelvarro::Autoplay>(std::nullopt, nullptr);
    ASSERT_TRUE(FramesUntil(
        [] { return Gameplay::Instance() && Gameplay::Instance()->IsReadyForWar(); }, 900));
    Frames(60);  // the action camera has blended in
    StartRendering();
    Frames(1);
    Picture p = Read("duel");
    Gameplay& g = *Gameplay::Instance();
    engine::Camera* camera = nullptr;
    // Cameras drawing into a texture are passed over, since the picture read is the screen's.
    // There is no break, so of several matches the one drawn last is kept.
    for (engine::Camera* c : engine::Camera::DrawOrder(World()))
        if (!c->targetTexture && c->SeesLayer(Kelvarro::Layers::WarTheme)) camera = c;
    ASSERT_NE(camera, nullptr);
    // Somewhere on each warrior's chest: the player's blue, the enemy's red.
    auto hueNear = [&](Vector3 world, bool blue) {
        // Looks at 9 x 9 = 81 points, 3 pixels apart, around the projected point. More than 10
        // hits are asked for, so a warrior that has moved a little in its pose still counts.
        Vector3 s = camera->WorldToScreenPoint(world);
        int found = 0;
        for (int dy = -12; dy <= 12; dy += 3)
            for (int dx = -12; dx <= 12; dx += 3) {
                auto px = p.Pixel(static_cast<int>(s.x) + dx, static_cast<int>(s.y) + dy);
                // Channels are compared with each other, not with one fixed colour, so shading
                // matters less. (40, 90, 200) counts as blue, because 200 is above 40 + 50 and 90
                // + 20; a grey counts as neither.
                if (blue ? px.b > px.r + 50 && px.b > px.g + 20
                         : px.r > px.b + 50 && px.r > px.g + 50)
                    ++found;
            }
        return found;
    };
    Vector3 chest{0, 1.0f, 0};
    EXPECT_GT(hueNear(g.player->GetTransform().Position() + chest, true), 10);
    EXPECT_GT(hueNear(g.enemy->GetTransform().Position() + chest, false), 10);
}

TEST_F(GameFrames, ResultFrameShowsItsText) {
    autoplay = std::make_unique<Kelvarro::Autoplay>(std::nullopt, nullptr);
    auto resultShown = [] {
        auto* g = Gameplay::Instance();
        // The text object may be there before the result is, so the wait ends only once it holds
        // some text.
        return g && g->resultText && !g->resultText->text.empty();
    };
    ASSERT_TRUE(FramesUntil(resultShown, 6000));
    StartRendering();
    Frames(1);
    Gameplay& g = *Gameplay::Instance();
    Picture p = Read("result");
    engine::UiRect r = RectOf(*g.resultText);
    int textPixels =
        p.Count(static_cast<int>(r.xMin), static_cast<int>(r.yMin), static_cast<int>(r.Width()),
                static_cast<int>(r.Height()), g.resultText->color, 30);
    // A number of pixels and not a share, because letters fill only part of their rectangle.
    EXPECT_GT(textPixels, 1200) << g.resultText->text;
    // And the button that restarts the level.
    engine::Button* button = g.nextButton->GetGameObject().ActiveInHierarchy()
                                 ? g.nextButton.Get()
                                 : g.replayButton.Get();
    // Either button may follow a result, so the check takes the next button if it is active and
    // the replay button otherwise.
    Color face = button->GetGameObject().GetComponent<engine::Image>()->color;
    EXPECT_GT(Share(p, RectOf(*button), face, 40), 0.3);
}
