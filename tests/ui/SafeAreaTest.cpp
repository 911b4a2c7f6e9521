// The safe area: the screen less the system's insets and a banner's strip, the elements laid
// out in it, and an orthographic camera whose picture fits it.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/UiSystem.h"

using namespace engine;

namespace {

// Canvas, then a stretched SafeArea, then the controls: what hangs below the SafeArea object moves
// with the insets, what hangs directly on the canvas does not. At 540 by 960 one canvas unit is
// one pixel.
struct SafeAreaTest : ::testing::Test {
    World world;
    GameObject* safe = nullptr;

    SafeAreaTest() {
        world.SetScreenSize(540, 960);
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        safe = GameObject::Create("SafeArea", &canvas->GetTransform());
        ui::Place(*safe).Stretch();
        safe->AddComponent<SafeArea>();
    }
    UiSystem& Ui() { return UiSystem::Of(world); }
    // The offset runs from the anchor point to the control's centre: 60 tall and 40 above the
    // bottom edge, it covers y from 10 to 70.
    GameObject* Control(Vector2 anchor, Vector2 at) {
        GameObject* go = GameObject::Create("Control", &safe->GetTransform());
        ui::Place(*go).Anchored(anchor, {100, 60}, at);
        go->AddComponent<Image>();
        return go;
    }
    void Tick() {
        world.GetManualClock()->Advance(1.0 / 60);
        world.Tick();
    }
};

TEST_F(SafeAreaTest, EachEdgeKeepsTheWidestOfTheSystemsInsetsAndTheBanner) {
    // The second number is the bottom inset and the fourth the top one.
    Ui().SetInsets(InsetSource::System, {0, 30, 0, 80});  // a gesture bar and a notch
    Ui().SetInsets(InsetSource::Banner, {0, 67, 0, 0});
    UiRect r = Ui().SafeArea(world);
    // The larger bottom inset counts, 67 over 30; they are not added up to 97.
    EXPECT_FLOAT_EQ(r.yMin, 67);
    EXPECT_FLOAT_EQ(r.yMax, 960 - 80);
    EXPECT_FLOAT_EQ(r.xMin, 0);
    EXPECT_FLOAT_EQ(r.xMax, 540);
    // Insets wider than the screen leave a sliver, not a rectangle turned inside out.
    Ui().SetInsets(InsetSource::System, {0, 600, 0, 600});
    r = Ui().SafeArea(world);
    // 600 from below and 600 from above exceed the 960 pixels, yet about one pixel of height at
    // most remains, and more than none.
    EXPECT_GT(r.Height(), 0);
    EXPECT_LE(r.Height(), 1.001f);
}

TEST_F(SafeAreaTest, ControlsAtAnEdgeStayClearOfItsInsetAndFullScreenLayersDoNot) {
    GameObject* bottom = Control({0.5f, 0}, {0, 40});
    GameObject* top = Control({0.5f, 1}, {0, -40});
    EXPECT_FLOAT_EQ(Ui().ScreenRect(world, *bottom).yMin, 10);
    EXPECT_EQ(Ui().Raycast(world, {270, 40}), bottom->GetComponent<Image>());

    // The bottom control moves up by 67 to y 77..137, so the point (270, 40) that hit it before
    // now lies in the banner's strip.
    Ui().SetInsets(InsetSource::Banner, {0, 67, 0, 0});
    Ui().SetInsets(InsetSource::System, {0, 0, 0, 50});
    EXPECT_FLOAT_EQ(Ui().ScreenRect(world, *bottom).yMin, 67 + 10);
    EXPECT_FLOAT_EQ(Ui().ScreenRect(world, *top).yMax, 960 - 50 - 10);
    EXPECT_EQ(Ui().Raycast(world, {270, 40}), nullptr) << "nothing of the game's in the strip";
    // Made after the raycast on purpose: an unplaced image fills the canvas and would have caught
    // the pointer at (270, 40).
    GameObject* shade = GameObject::Create("Shade", safe->GetTransform().Parent());
    shade->AddComponent<Image>();
    EXPECT_FLOAT_EQ(Ui().ScreenRect(world, *shade).yMin, 0) << "the canvas still fills the screen";

    // Empty insets take the banner's share away; the system's top inset of 50 stays but does not
    // touch the bottom edge.
    Ui().SetInsets(InsetSource::Banner, {});
    EXPECT_FLOAT_EQ(Ui().ScreenRect(world, *bottom).yMin, 10) << "back when the banner goes";
}

TEST_F(SafeAreaTest, AnOrthographicCameraShowsItsAuthoredHeightInsideTheSafeArea) {
    GameObject* node = GameObject::Create("Camera");
    node->GetTransform().SetLocalPosition({0, 0, -10});
    auto* camera = node->AddComponent<Camera>();
    // The orthographic size is half the visible height, so 5 shows y from -5 to 5 and puts -5 at
    // pixel 0.
    camera->orthographic = true;
    camera->orthographicSize = 5;
    node->AddComponent<SafeAreaCamera>();
    Tick();
    EXPECT_FLOAT_EQ(camera->orthographicSize, 5) << "no insets: as authored";
    EXPECT_NEAR(camera->WorldToScreenPoint({0, -5, 0}).y, 0, 1e-3f);

    struct Case {
        ScreenInsets system, banner;
    };
    // A banner below, a system inset at both ends, and one at a side, which leaves the height
    // alone and shifts the centre by 20 pixels.
    for (Case c : {Case{{}, {0, 67, 0, 0}}, Case{{0, 30, 0, 90}, {}}, Case{{40, 0, 0, 0}, {}}}) {
        // Both sources are set in each case, so nothing is left over from the case before.
        Ui().SetInsets(InsetSource::System, c.system);
        Ui().SetInsets(InsetSource::Banner, c.banner);
        // SafeAreaCamera adjusts the camera during the tick; checked earlier, the camera would
        // still show the previous insets.
        Tick();
        UiRect safe = Ui().SafeArea(world);
        // The authored picture, five units above and below the middle, spans the safe area.
        EXPECT_NEAR(camera->WorldToScreenPoint({0, -5, 0}).y, safe.yMin, 0.05f);
        // With the banner of 67 the ten units span 893 pixels, so the full 960 pixels show about
        // 10.75 units.
        EXPECT_NEAR(camera->WorldToScreenPoint({0, 5, 0}).y, safe.yMax, 0.05f);
        EXPECT_NEAR(camera->WorldToScreenPoint({0, 0, 0}).x, safe.Center().x, 0.05f);
        // And a press converts back to the point the picture shows there.
        Vector3 at = camera->ScreenToWorldPoint({safe.Center().x, safe.yMin + 1, 0});
        // One pixel is 10 / safe.Height() units, about 0.011 with the banner, so a point one pixel
        // above the lower edge lies that much above -5.
        EXPECT_NEAR(at.y, -5 + 10 / safe.Height(), 1e-3f);
    }
}

}  // namespace
