// Cameras: the screen-to-world conversion the drawing relies on, culling and draw order.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/GameObject.h"
#include "engine/render/Camera.h"
#include "tests/support/TestWorld.h"

namespace engine {
namespace {

using Kelvarro::Testing::TestWorld;

// Checks a Camera's conversions, its layer mask and its draw order against numbers worked out by
// hand, without rendering anything. Each test starts from a new world with a 540 x 960 screen and
// one camera, then sets just the fields it is about. The screen's aspect, 540 / 960 = 0.5625, lies
// behind the expected widths until a render target replaces it.
class CameraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world.World().SetScreenSize(540, 960);
        node = GameObject::Create("Camera");
        camera = node->AddComponent<Camera>();
    }
    TestWorld world;
    GameObject* node = nullptr;
    Camera* camera = nullptr;
};

TEST_F(CameraTest, OrthographicPointsAtDepthZeroFollowTheFinger) {
    camera->orthographic = true;
    camera->orthographicSize = 5;
    node->GetTransform().SetPosition({0.5f, -1, -10});
    struct Case {
        Vector2 screen;
        Vector2 world;
    };
    // Size 5 is half the view's height, so half its width is 5 x 0.5625 = 2.8125. The last case
    // lies 1 unit right of the camera and 2 above it: 0.5 + 1 = 1.5 and -1 + 2 = 1.
    const Case cases[] = {
        {{270, 480}, {0.5f, -1}},            // the centre
        {{0, 0}, {0.5f - 2.8125f, -6}},      // bottom-left corner
        {{540, 960}, {0.5f + 2.8125f, 4}},   // top-right corner
        {{270 + 96, 480 + 192}, {1.5f, 1}},  // 96 pixels per world unit
    };
    for (const Case& c : cases) {
        Vector3 p = camera->ScreenToWorldPoint({c.screen.x, c.screen.y, 0});
        EXPECT_NEAR(p.x, c.world.x, 1e-4f);
        EXPECT_NEAR(p.y, c.world.y, 1e-4f);
        EXPECT_NEAR(p.z, -10, 1e-4f) << "depth 0 is the camera's own plane";
        // The way back may be off by more, since 0.0001 units are already about 0.01 pixels at 96
        // pixels per unit.
        Vector3 back = camera->WorldToScreenPoint(p);
        EXPECT_NEAR(back.x, c.screen.x, 1e-2f);
        EXPECT_NEAR(back.y, c.screen.y, 1e-2f);
    }
}

TEST_F(CameraTest, PerspectivePointsNeedADepth) {
    camera->fieldOfView = 90;
    Vector3 centre = camera->ScreenToWorldPoint({270, 480, 0});
    Vector3 top = camera->ScreenToWorldPoint({270, 960, 0});
    EXPECT_EQ(centre, top) << "at depth 0 every screen point is the eye";
    // Half of the 90 degrees lies above the axis, and the camera still stands at the origin
    // looking along +z.
    Vector3 far = camera->ScreenToWorldPoint({270, 960, 10});
    EXPECT_NEAR(far.y, 10, 1e-3f);  // tan(45) x 10
    EXPECT_NEAR(far.z, 10, 1e-3f);
}

TEST_F(CameraTest, ARotatedCameraConvertsInItsOwnAxes) {
    camera->orthographic = true;
    camera->orthographicSize = 1;
    node->GetTransform().SetEulerAngles({0, 0, 90});  // screen right is world up
    Vector3 p = camera->ScreenToWorldPoint({540, 480, 0});
    // The right edge is 1 x 0.5625 from the centre, and the roll turns that from x to y.
    EXPECT_NEAR(p.x, 0, 1e-4f);
    EXPECT_NEAR(p.y, 0.5625f, 1e-4f);
}

TEST_F(CameraTest, ARenderTargetSetsTheAspect) {
    camera->targetTexture = RenderTexture::Create(256, 384);
    EXPECT_EQ(camera->PixelWidth(), 256);
    EXPECT_NEAR(camera->Aspect(), 2.0f / 3.0f, 1e-6f);
    camera->orthographic = true;
    camera->orthographicSize = 3;
    // Half the height is 3, so the right edge lies 3 x 2/3 = 2 from the centre.
    EXPECT_NEAR(camera->ViewportToWorldPoint({1, 1, 0}).x, 2, 1e-4f);
}

TEST_F(CameraTest, CullingMaskSelectsLayers) {
    camera->cullingMask = (1 << 6) | (1 << 8);
    EXPECT_TRUE(camera->SeesLayer(6));
    EXPECT_TRUE(camera->SeesLayer(8));
    EXPECT_FALSE(camera->SeesLayer(0));
    EXPECT_FALSE(camera->SeesLayer(7));
    // No bit of a 32-bit mask stands for -1 or 40, so the answer must not come from a shift by
    // them.
    EXPECT_FALSE(camera->SeesLayer(-1));
    EXPECT_FALSE(camera->SeesLayer(40));
}

TEST_F(CameraTest, DrawOrderIsByDepthAndSkipsCamerasThatAreOff) {
    // The fixture's camera is created first but has the higher depth, so creation order would fail
    // here.
    camera->depth = 1;
    auto* low = GameObject::Create("Low")->AddComponent<Camera>();
    low->depth = -5;
    auto* off = GameObject::Create("Off")->AddComponent<Camera>();
    off->GetGameObject().SetActive(false);
    auto* disabled = GameObject::Create("Disabled")->AddComponent<Camera>();
    disabled->SetEnabled(false);
    auto order = Camera::DrawOrder(world.World());
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], low);
    EXPECT_EQ(order[1], camera);
}

}  // namespace
}  // namespace engine
