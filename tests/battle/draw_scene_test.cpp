// The authored battle scene: what the drawing phase and the cameras rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "battle/CameraController.h"
#include "battle/Enemy.h"
#include "battle/Layers.h"
#include "battle/Player.h"
#include "engine/rig/VirtualCamera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "tests/battle/draw_fixture.h"

namespace Kelvarro::Testing {
namespace {

// Checks the authored battle scene that BattleFixture supplies, without stepping a frame or
// pressing a button itself. The tests reach cameras, regions and buttons through the fields of the
// gameplay object and compare them with the limits kept in Gameplay, CameraController and Layers.
// They depend on where objects hang in the hierarchy as much as on their own settings. The last
// test also calls CaculateMidpointPosition, which moves the scene's midpoint.
class DrawSceneTest : public BattleFixture {};

// Goes by the transform hierarchy, since a region that is switched off takes along what hangs
// below it. It takes references, so callers rule out null before they dereference.
bool Under(const engine::Component& c, const engine::GameObject& node) {
    return c.GetTransform().IsChildOf(node.GetTransform());
}

TEST_F(DrawSceneTest, TheDrawingCameraShowsTheWholeAreaAroundTheOrigin) {
    engine::Camera& camera = *gameplay->m_Camera;
    // This has to hold first: the area a perspective camera shows changes with depth, so two
    // corners could not describe it.
    ASSERT_TRUE(camera.orthographic);
    engine::Vector3 lowLeft = camera.ViewportToWorldPoint({0, 0, 0});
    engine::Vector3 topRight = camera.ViewportToWorldPoint({1, 1, 0});
    EXPECT_LE(lowLeft.x, -Gameplay::AreaHalfWidth);
    EXPECT_LE(lowLeft.y, -Gameplay::PressHalfHeight);
    EXPECT_GE(topRight.x, Gameplay::AreaHalfWidth);
    EXPECT_GE(topRight.y, Gameplay::PressHalfHeight);
    // Opposite corners cancel out only when the view is centred on the origin: -5 and 5 add up to
    // 0, while -4 and 6 cover a small area just as well but add up to 2.
    EXPECT_NEAR(lowLeft.x + topRight.x, 0, 1e-4f);
    EXPECT_NEAR(lowLeft.y + topRight.y, 0, 1e-4f);
    EXPECT_TRUE(camera.SeesLayer(Layers::Shape)) << "it shows the strokes";
    EXPECT_EQ(gameplay->linePrefab->PositionCount(), 2);
}

TEST_F(DrawSceneTest, TheDrawingUiLeavesWithTheDrawingAreaAndTheDuelUiComesWithTheArena) {
    const engine::GameObject& draw = *gameplay->drawRegion;
    const engine::GameObject& war = *gameplay->warRegion;
    // The list type is spelled out because the pointers are to buttons, images and a camera, and a
    // plain braced list of mixed types cannot be deduced.
    for (engine::Component* c : std::initializer_list<engine::Component*>{
             gameplay->refreshButton.Get(), gameplay->eraseButton.Get(),
             gameplay->fightButton.Get(), gameplay->inkFillImage.Get(), gameplay->hintImage.Get(),
             gameplay->m_Camera.Get()}) {
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(Under(*c, draw)) << c->GetGameObject().Name();
    }
    for (engine::Component* c : std::initializer_list<engine::Component*>{
             gameplay->attackButton.Get(), gameplay->throwButton.Get(), gameplay->resultText.Get(),
             gameplay->nextButton.Get(), gameplay->replayButton.Get(),
             gameplay->cameraController.Get()}) {
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(Under(*c, war)) << c->GetGameObject().Name();
    }
    // The settings button stays through the whole level.
    ASSERT_NE(gameplay->settingButton.Get(), nullptr);
    EXPECT_FALSE(Under(*gameplay->settingButton, draw));
    EXPECT_FALSE(Under(*gameplay->settingButton, war));
    EXPECT_TRUE(Under(*gameplay->settingButton, gameplay->GetGameObject()));
    EXPECT_EQ(gameplay->inkFillImage->type, engine::Image::Type::Filled);
    // Buttons are named after their fields, so scripts can press them.
    EXPECT_EQ(gameplay->fightButton->GetGameObject().Name(), "fightButton");
    EXPECT_EQ(gameplay->attackButton->GetGameObject().Name(), "attackButton");
}

TEST_F(DrawSceneTest, TheDrawingButtonsLieOutsideThePressBound) {
    for (engine::Button* b : {gameplay->refreshButton.Get(), gameplay->eraseButton.Get(),
                              gameplay->settingButton.Get(), gameplay->fightButton.Get()}) {
        engine::UiRect r = engine::UiSystem::Of(World()).ScreenRect(World(), b->GetGameObject());
        for (engine::Vector2 corner :
             {engine::Vector2{r.xMin, r.yMin}, engine::Vector2{r.xMax, r.yMax}}) {
            // The rectangle is in screen units and the press bound in world units, so each corner
            // goes through the drawing camera before the two are compared.
            engine::Vector3 w = gameplay->m_Camera->ScreenToWorldPoint({corner.x, corner.y, 0});
            EXPECT_GT(std::fabs(w.y), Gameplay::PressHalfHeight) << b->GetGameObject().Name();
        }
    }
}

TEST_F(DrawSceneTest, TheShapeCameraPaintsTheShapeLayerIntoAPicture) {
    engine::Camera& shape = *gameplay->shapeCamera;
    EXPECT_EQ(shape.cullingMask, Layers::ShapeMask);
    ASSERT_NE(shape.targetTexture, nullptr);
    EXPECT_EQ(shape.clearFlags, engine::CameraClearFlags::Nothing)
        << "the picture must keep the drawing once the strokes are hidden";
    // The camera hangs outside drawRegion so that switching that region off does not switch the
    // camera off too.
    EXPECT_FALSE(shape.GetTransform().IsChildOf(gameplay->drawRegion->GetTransform()));
    EXPECT_EQ(gameplay->linePrefab->GetGameObject().Layer(), Layers::Shape);
}

TEST_F(DrawSceneTest, TheArenaPutsTheWarriorsOnOneLineAndTheActionCameraInItsBand) {
    CameraController& cameras = *gameplay->cameraController;
    ASSERT_TRUE(cameras.overviewCamera && cameras.zoomCamera && cameras.actionCamera);
    EXPECT_GE(cameras.actionCamera->fieldOfView, CameraController::MinFov);
    EXPECT_LE(cameras.actionCamera->fieldOfView, CameraController::MaxFov);
    ASSERT_TRUE(gameplay->player && gameplay->enemy && gameplay->midpoint);
    engine::Vector3 p = gameplay->player->GetTransform().Position();
    engine::Vector3 e = gameplay->enemy->GetTransform().Position();
    EXPECT_LT(p.x, 0);
    EXPECT_GT(e.x, 0);
    EXPECT_FLOAT_EQ(p.y, e.y);
    EXPECT_FLOAT_EQ(p.z, e.z);
    // With y and z equal, the distance comes down to the gap in x: warriors at -1.5 and 1.5 stand
    // 3 apart.
    EXPECT_NEAR(gameplay->DistancePlayerToEnemy(), e.x - p.x, 1e-5f);
    // Each axis is averaged on its own: (-1 + 3) / 2 = 1, (0 + 4) / 2 = 2, (2 + 0) / 2 = 1.
    gameplay->CaculateMidpointPosition({-1, 0, 2}, {3, 4, 0});
    EXPECT_EQ(gameplay->midpoint->GetTransform().Position(), engine::Vector3(1, 2, 1));
}

}  // namespace
}  // namespace Kelvarro::Testing
