// The renderer's building blocks, drawn on the offscreen driver and checked in the pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/sdl/PngWriter.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/TestWorld.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

using engine::Color;
using engine::Matrix4;
using engine::Quaternion;
using engine::Vector3;
using namespace platform::sdl;
using render_test::OffscreenWindow;

namespace {

// Draws small sets of primitives and compares single pixels or pixel counts with values worked out
// by hand. The drawing tests share one window and renderer for the whole process, so each clears
// its frame, sets a camera if it draws in the world, draws, and only then reads the pixels back.
// REQUIRE_RENDERER comes first because it returns from the test when the window is not ready.
// World positions become pixels through two helpers that match the orthographic drawing camera;
// screen quads and text are placed directly in pixels, with y counted from the bottom.
constexpr Color Backdrop{0.1f, 0.1f, 0.15f};
constexpr Color Red{0.9f, 0.15f, 0.1f};

// Orthographic, showing |x| <= 2.25 and |y| <= 4 around the origin from z = -10.
CameraView DrawingCamera() {
    // The half height 4 times the aspect 540 / 960 = 0.5625 gives the half width 2.25 that PixelX
    // divides by. Both axes then have 120 pixels to a world unit. A change to the size or aspect
    // here needs the same change in PixelX and PixelY.
    return CameraView::Make({0, 0, -10}, Quaternion::Identity(), true, 4, 540.0f / 960.0f, 0.1f,
                            100);
}

// Maps -2.25..2.25 to 0..1 and then to 540 columns: x = 1 gives (0.444 + 1) * 0.5 * 540, about
// 390. The cast drops the fraction, and x = 2.25 would land on 540, one past the last column.
int PixelX(float worldX) {
    return static_cast<int>((worldX / 2.25f + 1) * 0.5f * 540);
}
int PixelY(float worldY) {
    return static_cast<int>((worldY / 4 + 1) * 0.5f * 960);
}

}  // namespace

// A window narrower than 9:16 is filled whole. A wider one gets height * 9 / 16 as its width,
// rounded down, and half of the rest as its left bar, also rounded down: for 1920 x 1080 that is
// 607 from 607.5, and (1920 - 607) / 2 = 656. This is plain arithmetic, so the test does not ask
// for the renderer.
TEST(PortraitViewport, FillsATallWindowAndKeepsNineBySixteenInAWideOne) {
    struct Case {
        int w, h;
        Viewport expected;
    } cases[] = {
        {540, 960, {0, 0, 540, 960}},       // exact
        {412, 915, {0, 0, 412, 915}},       // a tall phone: all of it, no bars
        {64, 16384, {0, 0, 64, 16384}},     // the tallest window the flag allows
        {361, 640, {0, 0, 360, 640}},       // a pixel too wide: one bar pixel, never a squeeze
        {1080, 960, {270, 0, 540, 960}},    // wide window: bars left and right
        {1920, 1080, {656, 0, 607, 1080}},  // a desktop screen
        {0, 600, {0, 0, 0, 0}},             // minimised
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortraitViewport(c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST(Renderer, LitBoxCoversTheCentreAndLeavesTheCornersClear) {
    REQUIRE_RENDERER();
    auto& w = OffscreenWindow::Get();
    auto& r = w.Renderer();
    w.Begin(Backdrop);
    r.SetCamera(CameraView::Make({0, 0, -5}, Quaternion::Identity(), false, 60, 540.0f / 960.0f,
                                 0.1f, 100));
    MeshDraw box;
    box.model = Matrix4::TRS({0, 0, 0}, Quaternion::Euler(20, 30, 0), {1, 1, 1});
    box.color = Red;
    r.DrawMeshes({box}, false);
    auto p = w.Read();
    auto centre = p.Pixel(270, 480);
    // Shading scales the colour, so the centre is only held to bounds: unshaded Red would be about
    // 230 in red and 38 in green out of 255.
    EXPECT_GT(centre.r, 90);
    EXPECT_LT(centre.g, 60);
    EXPECT_TRUE(render_test::IsNear(p.Pixel(5, 5), Backdrop, 2));
    EXPECT_TRUE(render_test::IsNear(p.Pixel(534, 954), Backdrop, 2));
    // The top face faces the sky and reads lighter than the front faces.
    int topY = 480 + 60;
    // Rows count from the bottom, so topY = 540 lies 60 pixels above the centre and 430 lies 50
    // below it.
    EXPECT_GT(p.Pixel(270, topY).r, p.Pixel(270, 430).r - 5);
}

// The camera first stands in the middle of a box 10 units wide, where each face turns its inner
// side to it. With those culled, nothing covers the backdrop.
TEST(Renderer, BackFacesAreCulledFromInsideABox) {
    REQUIRE_RENDERER();
    auto& w = OffscreenWindow::Get();
    auto& r = w.Renderer();
    w.Begin(Backdrop);
    r.SetCamera(
        CameraView::Make({0, 0, 0}, Quaternion::Identity(), false, 60, 540.0f / 960.0f, 0.1f, 100));
    MeshDraw room;
    room.model = Matrix4::TRS({0, 0, 0}, Quaternion::Identity(), {10, 10, 10});
    room.color = Red;
    r.DrawMeshes({room}, false);
    EXPECT_TRUE(render_test::IsNear(w.Read().Pixel(270, 480), Backdrop, 2));
    // The same room mirrored on x still shows its outside from outside.
    w.Begin(Backdrop);
    r.SetCamera(CameraView::Make({0, 0, -30}, Quaternion::Identity(), false, 60, 540.0f / 960.0f,
                                 0.1f, 100));
    // A negative scale on one axis reverses the winding of the triangles, so culling has to allow
    // for the sign of the scale to keep the outer faces. The camera at z = -30 is now well outside
    // the box, whose near face is at z = -5.
    room.model = Matrix4::TRS({0, 0, 0}, Quaternion::Identity(), {-10, 10, 10});
    r.DrawMeshes({room}, false);
    EXPECT_FALSE(render_test::IsNear(w.Read().Pixel(270, 480), Backdrop, 2));
}

TEST(Renderer, OrthographicCameraPutsWorldPointsWhereTheGameExpects) {
    REQUIRE_RENDERER();
    auto& w = OffscreenWindow::Get();
    auto& r = w.Renderer();
    w.Begin(Backdrop);
    CameraView camera = DrawingCamera();
    r.SetCamera(camera);
    MeshDraw quad;
    quad.shape = PrimitiveShape::Quad;
    // At 120 pixels to a unit the quad is 48 pixels wide around (390, 720). The points mirrored in
    // x, (150, 720), and in y, (390, 240), lie far outside it, so a flipped axis shows up at once.
    quad.model = Matrix4::TRS({1, 2, 0}, Quaternion::Identity(), {0.4f, 0.4f, 1});
    quad.color = Red;
    quad.lit = false;
    r.DrawMeshes({quad}, false);
    auto p = w.Read();
    EXPECT_TRUE(render_test::IsNear(p.Pixel(PixelX(1), PixelY(2)), Red, 3));
    EXPECT_TRUE(
        render_test::IsNear(p.Pixel(PixelX(-1), PixelY(2)), Backdrop, 2));  // +x is on the right
    EXPECT_TRUE(render_test::IsNear(p.Pixel(PixelX(1), PixelY(-2)), Backdrop, 2));  // +y is up
    // The viewport point runs from 0 to 1 across the view, hence the scaling by 540 and 960; the
    // 1.5 pixels of slack cover the fraction that PixelX and PixelY drop. Its z is the distance in
    // front of the camera, from z = -10 to z = 0.
    Vector3 v = camera.WorldToViewport({1, 2, 0});
    EXPECT_NEAR(v.x * 540, PixelX(1), 1.5);
    EXPECT_NEAR(v.y * 960, PixelY(2), 1.5);
    EXPECT_NEAR(v.z, 10, 1e-4);
}

TEST(Renderer, WideLinesHaveRoundCapsAndTheirWidth) {
    REQUIRE_RENDERER();
    auto& w = OffscreenWindow::Get();
    auto& r = w.Renderer();
    w.Begin(Backdrop);
    r.SetCamera(DrawingCamera());
    LineDraw line;
    line.points = {{-1, 0, 0}, {1, 0, 0}};
    // Half the width is 0.1, or 12 pixels. The samples at 0.07 and 0.14 lie about 8 and 17 pixels
    // from the middle of the line, clear of its blended edge on either side.
    line.startWidth = line.endWidth = 0.2f;
    line.startColor = line.endColor = Red;
    r.DrawLine(line);
    // Lines and particles are flushed before the pixels are read, unlike meshes and screen quads,
    // which these tests read back straight after drawing.
    r.FlushWorld();
    auto p = w.Read();
    EXPECT_TRUE(render_test::IsNear(p.Pixel(PixelX(0), PixelY(0)), Red, 3));
    EXPECT_TRUE(render_test::IsNear(p.Pixel(PixelX(0), PixelY(0.07f)), Red, 3));
    EXPECT_TRUE(render_test::IsNear(p.Pixel(PixelX(0), PixelY(0.14f)), Backdrop, 2));
    EXPECT_TRUE(render_test::IsNear(p.Pixel(PixelX(1.07f), PixelY(0)), Red, 3));  // the cap
    // Measured from the line's end this point is (0.09, 0.09), about 0.127 away and so outside a
    // cap of radius 0.1. A square cap would cover it.
    EXPECT_TRUE(
        render_test::IsNear(p.Pixel(PixelX(1.09f), PixelY(0.09f)), Backdrop, 8));  // rounded off
}

TEST(Renderer, ParticlesAreRoundDots) {
    REQUIRE_RENDERER();
    auto& w = OffscreenWindow::Get();
    auto& r = w.Renderer();
    w.Begin(Backdrop);
    r.SetCamera(DrawingCamera());
    r.DrawParticles({{{0, 0, 0}, 0.5f, Red}, {{1, 1, 0}, 0.2f, Red}});
    r.FlushWorld();
    auto p = w.Read();
    EXPECT_TRUE(render_test::IsNear(p.Pixel(PixelX(0), PixelY(0)), Red, 3));
    // The dot of size 0.5 has radius 0.25. The point (0.2, 0.2) is 0.283 from its centre but
    // inside the square around it, so a dot drawn as a plain square fails here.
    EXPECT_TRUE(
        render_test::IsNear(p.Pixel(PixelX(0.2f), PixelY(0.2f)), Backdrop, 8));  // outside the disc
    EXPECT_TRUE(render_test::IsNear(p.Pixel(PixelX(1), PixelY(1)), Red, 3));
}

// The rectangle spans x 100..300 and y 100..200. A horizontal quarter is 50 pixels: origin 0 fills
// 100..150, so 140 is in and 170 out, while origin 1 fills 250..300. The radial cases sweep
// clockwise around the centre (200, 150), so a quarter is exactly one quadrant: top right from
// origin 2, bottom left from origin 0.
TEST(Renderer, FilledQuadsShowOnlyTheirFraction) {
    REQUIRE_RENDERER();
    auto& w = OffscreenWindow::Get();
    auto& r = w.Renderer();
    struct Case {
        FillMethod method;
        int origin;
        float amount;
        int inX, inY, outX, outY;  // pixels inside the rectangle at (100, 100, 200 x 100)
    } cases[] = {
        {FillMethod::Horizontal, 0, 0.25f, 140, 150, 170, 150},
        {FillMethod::Horizontal, 1, 0.25f, 280, 150, 240, 150},
        {FillMethod::Vertical, 0, 0.5f, 200, 120, 200, 180},
        {FillMethod::Radial360, 2, 0.25f, 260, 170, 140, 170},  // a quarter clockwise from the top
        {FillMethod::Radial360, 0, 0.25f, 140, 120, 260, 120},  // from the bottom toward the left
    };
    for (const Case& c : cases) {
        // Each case needs a fresh frame, or the red left by the one before could cover the pixel
        // that must stay empty.
        w.Begin(Backdrop);
        UiQuad q;
        q.x = 100;
        q.y = 100;
        q.width = 200;
        q.height = 100;
        q.color = Red;
        q.fill = c.method;
        q.fillOrigin = c.origin;
        q.fillAmount = c.amount;
        r.DrawQuad(q);
        auto p = w.Read();
        EXPECT_TRUE(render_test::IsNear(p.Pixel(c.inX, c.inY), Red, 3))
            << static_cast<int>(c.method);
        EXPECT_TRUE(render_test::IsNear(p.Pixel(c.outX, c.outY), Backdrop, 2))
            << static_cast<int>(c.method);
    }
}

TEST(Renderer, RoundedQuadsBlendAndCutTheirCorners) {
    REQUIRE_RENDERER();
    auto& w = OffscreenWindow::Get();
    auto& r = w.Renderer();
    w.Begin(Backdrop);
    UiQuad q;
    q.x = 100;
    q.y = 100;
    q.width = 200;
    q.height = 100;
    q.radius = 30;
    q.color = {1, 1, 1, 0.5f};
    r.DrawQuad(q);
    auto p = w.Read();
    // The corner's arc is centred on (130, 130), and this pixel is about 41 away from it, beyond
    // the radius of 30.
    EXPECT_TRUE(render_test::IsNear(p.Pixel(101, 101), Backdrop, 2));  // cut corner
    // Half white over the backdrop.
    EXPECT_TRUE(render_test::IsNear(p.Pixel(200, 150), {0.55f, 0.55f, 0.575f}, 4));
}

TEST(Renderer, TextLandsInsideItsBox) {
    REQUIRE_RENDERER();
    auto& w = OffscreenWindow::Get();
    auto& r = w.Renderer();
    w.Begin(Backdrop);
    TextDraw t;
    t.text = "Level Failed!";
    t.x = 20;
    t.y = 400;
    t.width = 500;
    t.height = 100;
    t.pixelSize = 56;
    t.bold = true;
    t.color = Color::White();
    r.DrawText(t);
    auto p = w.Read();
    int inside = p.Count(20, 400, 500, 100, Color::White(), 30);
    int total = p.Count(0, 0, 540, 960, Color::White(), 30);
    // A lower bound is needed beside the equality below, which would also hold at 0 == 0 if no
    // text were drawn.
    EXPECT_GT(inside, 1500);
    EXPECT_EQ(inside, total);
    // Centred: about as much ink left of the middle as right of it.
    int left = p.Count(20, 400, 250, 100, Color::White(), 30);
    EXPECT_NEAR(static_cast<double>(left) / inside, 0.5, 0.12);
}

TEST(Renderer, RenderTargetCapturesAPictureThatOutlivesTheScene) {
    REQUIRE_RENDERER();
    auto& w = OffscreenWindow::Get();
    auto& r = w.Renderer();
    RenderTarget target;
    ASSERT_TRUE(target.Create(256, 256));
    // The target has to be bound before the clear and the stroke, so that both go into the
    // picture; Begin later binds the window again.
    r.BindTarget(&target, {0, 0, 256, 256});
    r.Clear(Color::Clear());
    r.SetCamera(CameraView::Make({0, 0, -10}, Quaternion::Identity(), true, 2, 1, 0.1f, 100));
    LineDraw stroke;
    stroke.points = {{-1, -1, 0}, {1, 1, 0}};
    stroke.startWidth = stroke.endWidth = 0.3f;
    stroke.startColor = stroke.endColor = Red;
    r.DrawLine(stroke);
    r.FlushWorld();

    // Later frames draw the picture on a quad in the world and on screen.
    w.Begin(Backdrop);
    r.SetCamera(DrawingCamera());
    MeshDraw quad;
    quad.shape = PrimitiveShape::Quad;
    quad.model = Matrix4::TRS({0, 0, 0}, Quaternion::Identity(), {2, 2, 1});
    quad.color = Color::White();
    // The quad holds only a pointer to the target's colour texture, so the target must stay alive
    // until the draws below are done.
    quad.texture = &target.Color();
    quad.lit = false;
    r.DrawMeshes({quad}, true);
    UiQuad ui;
    ui.x = 0;
    ui.y = 0;
    ui.width = 100;
    ui.height = 100;
    ui.texture = &target.Color();
    r.DrawQuad(ui);
    auto p = w.Read();
    EXPECT_TRUE(render_test::IsNear(p.Pixel(PixelX(0), PixelY(0)), Red, 6));
    // The picture shows 4 units across on a quad of 2, so everything is halved: the stroke's end
    // at (1, 1) appears at (0.5, 0.5), where its round cap still covers the sample.
    EXPECT_TRUE(render_test::IsNear(p.Pixel(PixelX(0.5f), PixelY(0.5f)), Red, 6));  // the diagonal
    EXPECT_TRUE(render_test::IsNear(p.Pixel(PixelX(0.5f), PixelY(-0.5f)), Backdrop,
                                    2));  // clear stays clear
    // On the 100-pixel screen quad the same end lies at (1 + 2) / 4 * 100 = 75 on both axes, and
    // (75, 25) is its mirror image, where nothing was drawn.
    EXPECT_TRUE(render_test::IsNear(p.Pixel(75, 75), Red, 6));
    EXPECT_TRUE(render_test::IsNear(p.Pixel(75, 25), Backdrop, 2));
}

TEST(PngWriter, WritesWhatWasRendered) {
    REQUIRE_RENDERER();
    auto& w = OffscreenWindow::Get();
    auto& r = w.Renderer();
    w.Begin(Backdrop);
    UiQuad q;
    q.x = 0;
    q.y = 0;
    q.width = 100;
    q.height = 50;
    q.color = Red;
    r.DrawQuad(q);
    auto p = w.Read();
    auto path = Kelvarro::Testing::ScratchPath("kelvarro_render_test").replace_extension(".png");
    ASSERT_TRUE(WritePng(path.string(), p.width, p.height, p.rgba));
    int width = 0, height = 0, channels = 0;
    // The last argument asks for four channels whatever the file holds, which the stride of 4
    // below relies on; `channels` receives the file's own count.
    unsigned char* data = stbi_load(path.string().c_str(), &width, &height, &channels, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(width, 540);
    EXPECT_EQ(height, 960);
    // The file's top row is the screen's top: the red bar sits at the bottom of the picture.
    auto at = [&](int x, int yFromTop) {
        unsigned char* px = data + (static_cast<size_t>(yFromTop) * width + x) * 4;
        return render_test::Rgba{px[0], px[1], px[2], px[3]};
    };
    // Row 955 from the top is row 4 from the bottom, inside the 50-pixel bar. A file written
    // upside down would swap the two colours.
    EXPECT_TRUE(render_test::IsNear(at(10, 955), Red, 3));
    EXPECT_TRUE(render_test::IsNear(at(10, 5), Backdrop, 2));
    stbi_image_free(data);
    std::filesystem::remove(path);
    // The folder does not exist, so the writer has to report the failure by its return value.
    EXPECT_FALSE(WritePng("/nonexistent-folder/x.png", p.width, p.height, p.rgba));
}
