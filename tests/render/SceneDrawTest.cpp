// The engine's render data drawn by the render system: cameras, render textures, lines, meshes,
// particles and the UI canvas, each found in the pixels of the frame.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/GameObject.h"
#include "engine/ScreenCapture.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/sdl/RenderSystem.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/TestWorld.h"

using engine::Color;
using engine::GameObject;
using engine::Vector3;
using render_test::OffscreenWindow;
using render_test::Picture;

namespace {

// Builds small worlds of cameras, strokes, meshes, particles and UI, ticks them on a clock moved
// by hand, and looks for the results in the last frame. Each test makes its own scene, whose world
// owns the render system, while the window and renderer underneath are shared by the whole
// process. The renderer must therefore be checked before a scene is made, and at least one frame
// must run before pixels are read. Layers are bit numbers: a camera's mask of 1 << 6 sees layer 6
// and not layer 7.
constexpr Color Sky{0.3f, 0.5f, 0.8f};
constexpr Color Ink{0.1f, 0.1f, 0.12f};
constexpr Color Orange{0.95f, 0.55f, 0.1f};
constexpr int ShapeLayer = 8, DrawLayer = 6, WarLayer = 7;

// The world owns the render system and `render` only points at it, so the pointer is good for as
// long as the scene lives. Tests make the scene before they create any game object.
struct Scene {
    engine::World world;
    platform::sdl::RenderSystem* render = nullptr;

    Scene() {
        auto owned = std::make_unique<platform::sdl::RenderSystem>(
            OffscreenWindow::Get().Renderer(), nullptr);
        // The raw pointer has to be taken before the move, which leaves `owned` empty.
        render = owned.get();
        world.AddSystem(std::move(owned), typeid(platform::sdl::RenderSystem));
    }
    // The clock moves first, so the tick already sees the new time. Time passes only by these
    // steps of 1/60, which keeps the frames repeatable.
    void Frame() {
        world.GetManualClock()->Advance(1.0 / 60);
        world.Tick();
    }
    // The dump is named after the running test, so this must be called from inside a test body:
    // GoogleTest has no current test info outside one.
    Picture Read() {
        return render_test::LastFrame(
            *render, ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // Looks along +z from z = -10 with half height 4, the view PixelX and PixelY assume for a 540
    // x 960 frame. `mask` takes layer bits (1 << layer), not a layer number.
    engine::Camera* OrthoCamera(int mask, float depth) {
        GameObject* go = GameObject::Create("camera");
        go->GetTransform().SetPosition({0, 0, -10});
        auto* cam = go->AddComponent<engine::Camera>();
        cam->orthographic = true;
        cam->orthographicSize = 4;
        cam->cullingMask = mask;
        cam->depth = depth;
        cam->backgroundColor = Sky;
        return cam;
    }
    // The line is 0.2 wide, 24 pixels in the main view, so a sample on its middle is well inside
    // the ink. With a parent the stroke is hidden along with it; without one it stands at the
    // root.
    engine::LineRenderer* Stroke(std::vector<Vector3> points, int layer,
                                 GameObject* parent = nullptr) {
        GameObject* go = GameObject::Create("stroke", parent ? &parent->GetTransform() : nullptr);
        go->SetLayer(layer);
        auto* line = go->AddComponent<engine::LineRenderer>();
        line->SetPositions(std::move(points));
        line->SetWidth(0.2f);
        line->SetColor(Ink);
        return line;
    }
};

// Where the orthographic test camera (half height 4) shows a world point.
int PixelX(float x) {
    // Gives 120 pixels to a unit, with the origin at column 270.
    return static_cast<int>((x / 2.25f + 1) * 0.5f * 540);
}
int PixelY(float y) {
    return static_cast<int>((y / 4 + 1) * 0.5f * 960);
}

}  // namespace

TEST(SceneDraw, CamerasDrawOnlyTheirLayersOverTheirBackground) {
    REQUIRE_RENDERER();
    Scene s;
    s.OrthoCamera(1 << DrawLayer, 0);
    s.Stroke({{-1, 0, 0}, {1, 0, 0}}, DrawLayer);
    // Were the mask ignored, this stroke would put ink at (270, 720), where the test expects sky.
    s.Stroke({{-1, 2, 0}, {1, 2, 0}}, WarLayer);  // a layer this camera does not see
    s.Frame();
    Picture p = s.Read();
    ASSERT_EQ(p.width, 540);
    EXPECT_TRUE(render_test::IsNear(p.Pixel(PixelX(0), PixelY(0)), Ink, 4));
    EXPECT_TRUE(render_test::IsNear(p.Pixel(PixelX(0), PixelY(2)), Sky, 2));
    EXPECT_TRUE(render_test::IsNear(p.Pixel(5, 5), Sky, 2));
}

TEST(SceneDraw, ShapeCameraKeepsTheDrawingAfterTheDrawingIsHidden) {
    REQUIRE_RENDERER();
    Scene s;
    s.OrthoCamera(1 << DrawLayer, 0);
    engine::Camera* shape = s.OrthoCamera(1 << ShapeLayer, -1);
    shape->targetTexture = engine::RenderTexture::Create(256, 256, "shape");
    // It never clears: what it drew while the drawing was on screen stays in the picture.
    shape->clearFlags = engine::CameraClearFlags::Nothing;
    GameObject* drawRegion = GameObject::Create("drawRegion");
    // The stroke is on a layer the screen camera does not see, so ink on the screen can only come
    // through the quad's texture.
    s.Stroke({{-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}}, ShapeLayer, drawRegion);

    // The quad that flies into the warrior shows the picture.
    GameObject* quad = GameObject::Create("quad");
    quad->SetLayer(DrawLayer);
    quad->GetTransform().SetPosition({0, 2, 0});
    // The picture covers 8 units and the quad 2, so things appear at a quarter of their size: the
    // stroke reaches only 0.125 from the quad's centre. The sky sample is 0.6 away on each axis,
    // still on the quad but far from the ink.
    quad->GetTransform().SetLocalScale({2, 2, 1});
    auto* mesh = quad->AddComponent<engine::MeshRenderer>(engine::PrimitiveMesh::Quad);
    mesh->texture = shape->targetTexture;
    mesh->lit = false;

    s.Frame();
    // One frame has drawn the stroke into the picture by now. Hiding the parent takes the stroke
    // out of the three frames that follow, which makes the four rendered frames checked below.
    drawRegion->SetActive(false);
    for (int i = 0; i < 3; ++i) s.Frame();
    Picture p = s.Read();
    EXPECT_GE(shape->targetTexture->RenderedFrames(), 4);
    // The picture shows the middle of the stroke (the world origin of the shape camera's view,
    // an eighth of its height across) in the middle of the quad.
    EXPECT_TRUE(render_test::IsNear(p.Pixel(PixelX(0), PixelY(2)), Ink, 10));
    // Around the stroke the picture is clear and the sky shows through.
    EXPECT_TRUE(render_test::IsNear(p.Pixel(PixelX(0.6f), PixelY(1.4f)), Sky, 4));
}

TEST(SceneDraw, MeshesParticlesAndUiAreDrawnInOrder) {
    REQUIRE_RENDERER();
    Scene s;
    engine::Camera* cam = s.OrthoCamera(1 << WarLayer, 0);
    (void)cam;
    GameObject* box = GameObject::Create("box");
    box->SetLayer(WarLayer);
    box->GetTransform().SetPosition({-1, -2, 0});
    // Without lighting the face keeps the exact colour, which allows a tolerance of 3 below.
    box->AddComponent<engine::MeshRenderer>(engine::PrimitiveMesh::Box, Orange)->lit = false;

    GameObject* fx = GameObject::Create("fx");
    fx->SetLayer(WarLayer);
    fx->GetTransform().SetPosition({1, -2, 0});
    auto* particles = fx->AddComponent<engine::ParticleSystem>();
    particles->burstCount = 30;
    // A slow, large, long-lived burst with equal start and end colours hardly changes: in one step
    // of 1/60 a particle moves about 0.0002 units, so the pixel at the emitter can be predicted.
    particles->startSpeed = 0.01f;
    particles->startSize = 0.5f;
    particles->startColor = Orange;
    particles->endColor = Orange;
    particles->lifetime = 10;

    GameObject* canvasGo = GameObject::Create("canvas");
    canvasGo->AddComponent<engine::Canvas>();
    GameObject* buttonGo = GameObject::Create("fight", &canvasGo->GetTransform());
    // Anchored to the middle of the bottom edge and raised by 100, the button is centred on (270,
    // 100). It covers x 170..370 and y 60..140, the rectangle counted below.
    engine::ui::Place(*buttonGo).Anchored({0.5f, 0}, {200, 80}, {0, 100});
    buttonGo->AddComponent<engine::Image>()->color = {0.2f, 0.7f, 0.3f, 1};
    buttonGo->AddComponent<engine::Button>();
    GameObject* label = GameObject::Create("label", &buttonGo->GetTransform());
    // The label fills the button and is its child, so it has to be drawn after the button's face
    // or the face would hide it.
    engine::ui::Place(*label).Stretch();
    auto* text = label->AddComponent<engine::Text>();
    text->text = "FIGHT";
    text->fontSize = 40;
    text->bold = true;
    GameObject* gaugeGo = GameObject::Create("gauge", &canvasGo->GetTransform());
    // The centre is 60 below the top edge, at (270, 900), and the bar runs from x = 70 to 470.
    engine::ui::Place(*gaugeGo).Anchored({0.5f, 1}, {400, 30}, {0, -60});
    auto* gauge = gaugeGo->AddComponent<engine::Image>();
    gauge->color = Orange;
    gauge->type = engine::Image::Type::Filled;
    gauge->fillAmount = 0.3f;

    s.Frame();
    // The burst starts after the first frame, so a second one is needed to show it.
    particles->Play();
    s.Frame();
    Picture p = s.Read();
    EXPECT_TRUE(render_test::IsNear(p.Pixel(PixelX(-1), PixelY(-2)), Orange, 3));
    EXPECT_TRUE(render_test::IsNear(p.Pixel(PixelX(1), PixelY(-2)), Orange, 12));
    // The button sits bottom centre: its face is green, its label white.
    int green = p.Count(170, 60, 200, 80, {0.2f, 0.7f, 0.3f}, 40);
    int white = p.Count(170, 60, 200, 80, Color::White(), 40);
    // The face has 200 * 80 = 16000 pixels, part of them under the label. The bounds are loose, so
    // they do not depend on the exact shapes of the letters.
    EXPECT_GT(green, 6000);
    EXPECT_GT(white, 300);
    // The gauge at the top shows 30 % of its length, from the left.
    int gaugeY = 960 - 60;
    // 30 % of 400 is 120 pixels, so the fill ends at x = 190: 130 is inside it and 270 is past it.
    EXPECT_TRUE(render_test::IsNear(p.Pixel(70 + 60, gaugeY), Orange, 4));
    EXPECT_TRUE(render_test::IsNear(p.Pixel(70 + 200, gaugeY), Sky, 4));
}

TEST(SceneDraw, ScreenCaptureWritesTheLastFrame) {
    REQUIRE_RENDERER();
    Scene s;
    engine::ScreenCapture::SetCapturer(s.render);
    auto dir = Kelvarro::Testing::ScratchPath("kelvarro_capture_test");
    // Clears what an earlier run may have left, so the file found later comes from this run. The
    // `shots` folder is not made here either, so the capture has to create it.
    std::filesystem::remove_all(dir);
    std::string path = (dir / "shots" / "1.5.png").string();
    EXPECT_FALSE(engine::ScreenCapture::CaptureScreenshot(path));  // nothing rendered yet
    s.OrthoCamera(1 << DrawLayer, 0);
    s.Frame();
    EXPECT_TRUE(engine::ScreenCapture::CaptureScreenshot(path));
    EXPECT_GT(std::filesystem::file_size(path), 100u);
    // The capturer is set globally and points into this scene, so it must be reset before the
    // scene is destroyed or it would dangle in later tests.
    engine::ScreenCapture::SetCapturer(nullptr);
    std::filesystem::remove_all(dir);
}
