// The duel's camera choice, the field-of-view kicks, the drift back into 60..65, the range
// that bounds them both, and the shake of a landed hit.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "battle/CameraController.h"
#include "engine/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/rig/CameraBrain.h"
#include "engine/rig/VirtualCamera.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

constexpr double Dt = 1.0 / 60.0;

class CameraControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        target = engine::GameObject::Create("Target");
        engine::GameObject* rig = engine::GameObject::Create("Rig");
        controller = rig->AddComponent<CameraController>();
        overview = Virtual("Overview", 10);
        zoom = Virtual("Zoom", 9);
        action = Virtual("Action", 9);
        action->fieldOfView = 60;
        action->follow = target;
        action->lookAt = target;
        action->followOffset = {0, 2, -8};
        controller->overviewCamera = overview;
        controller->zoomCamera = zoom;
        controller->actionCamera = action;
        engine::GameObject* camera = engine::GameObject::Create("Camera");
        camera->AddComponent<engine::Camera>();
        brain = camera->AddComponent<engine::CameraBrain>();
        world.Frame();
    }
    engine::VirtualCamera* Virtual(const char* name, int priority) {
        auto* v = engine::GameObject::Create(name)->AddComponent<engine::VirtualCamera>();
        v->priority = priority;
        return v;
    }
    float Fov() const { return action->fieldOfView; }
    // Frames of 1/60 s.
    void Run(int frames) { world.Frame(frames, Dt); }

    TestWorld world;
    engine::GameObject* target = nullptr;
    CameraController* controller = nullptr;
    engine::VirtualCamera *overview = nullptr, *zoom = nullptr, *action = nullptr;
    engine::CameraBrain* brain = nullptr;
};

TEST_F(CameraControllerTest, MakingACameraLiveSetsItTo10AndTheOthersTo9) {
    struct Case {
        std::function<void()> make;
        engine::VirtualCamera* live;
    };
    const Case cases[] = {{[this] { controller->ActiveZoomCamera(); }, zoom},
                          {[this] { controller->ActiveActionCamera(); }, action},
                          {[this] { controller->ActiveOverviewCam(); }, overview}};
    for (const Case& c : cases) {
        c.make();
        Run(1);
        engine::VirtualCamera* live = c.live;
        for (engine::VirtualCamera* v : {overview, zoom, action})
            EXPECT_EQ(v->priority, v == live ? 10 : 9) << v->GetGameObject().Name();
        EXPECT_EQ(brain->ActiveVirtualCamera(), live);
    }
}

TEST_F(CameraControllerTest, TheLastCallInAFrameWins) {
    controller->ActiveZoomCamera();
    controller->ActiveOverviewCam();
    Run(1);
    EXPECT_EQ(brain->ActiveVirtualCamera(), overview);
    controller->ActiveOverviewCam();
    controller->ActiveActionCamera();
    Run(1);
    EXPECT_EQ(brain->ActiveVirtualCamera(), action);
}

TEST_F(CameraControllerTest, AnAttackKickNarrowsToFiftyFiveThenDriftsBackInOneSecond) {
    controller->Effect(-5);  // made between frames: the next 90 frames run it
    Run(45);  // half way through the 1.5 s kick, eased out: more than half the change
    EXPECT_LT(Fov(), 57.5f);
    EXPECT_GT(Fov(), 55);
    Run(45);
    EXPECT_NEAR(Fov(), 55, 0.01f);
    Run(30);  // the drift: 5 degrees a second
    EXPECT_NEAR(Fov(), 57.5f, 0.1f);
    Run(31);
    EXPECT_GE(Fov(), 60);
    EXPECT_LE(Fov(), 60 + 5 * Dt + 1e-3);
    Run(120);  // inside the band it stays
    EXPECT_GE(Fov(), 60);
    EXPECT_LE(Fov(), 60 + 5 * Dt + 1e-3);
}

TEST_F(CameraControllerTest, AThrowKickWidensToSixtyTwoAndStays) {
    controller->Effect(2);
    Run(90);
    EXPECT_NEAR(Fov(), 62, 1e-3f);
    Run(180);
    EXPECT_NEAR(Fov(), 62, 1e-3f);
}

TEST_F(CameraControllerTest, ThreeThrowKicksReachSixtySixThenDriftDownToSixtyFive) {
    for (int i = 0; i < 3; ++i) {
        controller->Effect(2);
        Run(90);
    }
    // The drift pulls at every frame of the last kick, which rewrites it; its end value holds.
    EXPECT_NEAR(Fov(), 66, 0.1f);
    Run(6);
    EXPECT_NEAR(Fov(), 65.5f, 0.1f);
    Run(7);
    EXPECT_LE(Fov(), 65);
    EXPECT_GE(Fov(), 65 - 5 * Dt - 1e-3);
}

TEST_F(CameraControllerTest, OverlappingKicksEachWriteAndTheLaterMadeOneWins) {
    controller->Effect(-5);
    Run(30);
    controller->Effect(2);  // starts from where the first kick has got to
    Run(92);
    float afterSecond = Fov();
    EXPECT_GT(afterSecond, 55);
    EXPECT_LT(afterSecond, 60);
}

TEST_F(CameraControllerTest, TheDriftLiftsAFieldOfViewBelowTheBand) {
    action->fieldOfView = CameraController::LowestFov;
    Run(36);
    EXPECT_NEAR(Fov(), CameraController::LowestFov + 3, 0.01f);
    // One set below the range from outside is brought into it at once, then lifted as before.
    action->fieldOfView = 40;
    Run(1);
    EXPECT_NEAR(Fov(), CameraController::LowestFov, 0.01f);
}

TEST_F(CameraControllerTest, DisablingTheActionCameraStopsItTurningToItsTarget) {
    action->follow.Reset();  // it stands still and turns to the target
    action->GetTransform().SetPosition({0, 2, -8});
    controller->ActiveActionCamera();
    Run(90);  // the blend is over
    engine::Quaternion aimed = brain->GetTransform().Rotation();
    target->GetTransform().SetPosition({3, 0, 0});
    Run(1);
    EXPECT_NE(brain->GetTransform().Rotation(), aimed) << "it follows while aiming";

    controller->DisableActionCamera();
    EXPECT_FALSE(action->lookAt);
    engine::Quaternion held = brain->GetTransform().Rotation();
    target->GetTransform().SetPosition({-3, 1, 0});
    Run(5);
    engine::Quaternion now = brain->GetTransform().Rotation();
    EXPECT_NEAR(now.x, held.x, 1e-5f);
    EXPECT_NEAR(now.y, held.y, 1e-5f);
    EXPECT_NEAR(now.z, held.z, 1e-5f);
    EXPECT_NEAR(now.w, held.w, 1e-5f);
}

}  // namespace
}  // namespace Kelvarro::Testing

namespace Kelvarro::Testing {
namespace {

// Kicks in a row, each from where the last one left it, keep their direction and speed but
// stop at the edge of the range; the drift then takes the field of view back into the band.
TEST_F(CameraControllerTest, ChainedKicksStopAtTheEdgeOfTheRange) {
    struct Case {
        const char* name;
        float kick, edge;
    } cases[] = {{"attacks", -5, CameraController::LowestFov},
                 {"throws", 2, CameraController::HighestFov}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        action->fieldOfView = 60;
        float nearest = 60;
        for (int kick = 0; kick < 10; ++kick) {
            controller->Effect(c.kick);
            for (int frame = 0; frame < 90; ++frame) {
                Run(1);
                EXPECT_GE(Fov(), CameraController::LowestFov);
                EXPECT_LE(Fov(), CameraController::HighestFov);
                if (std::abs(Fov() - c.edge) < std::abs(nearest - c.edge)) nearest = Fov();
            }
        }
        EXPECT_FLOAT_EQ(nearest, c.edge) << "the kicks reach the edge";
        Run(60 * 5);
        EXPECT_GE(Fov(), CameraController::MinFov - 0.1f);
        EXPECT_LE(Fov(), CameraController::MaxFov + 0.1f);
    }
}

// A shake moves the action camera's follow and aim points together and puts both back exactly.
TEST_F(CameraControllerTest, AShakeMovesTheActionCameraAndPutsItBack) {
    const engine::Vector3 follow = action->followOffset, aim = action->lookAtOffset;
    controller->Shake();
    Run(3);
    ASSERT_TRUE(controller->IsShaking());
    const engine::Vector3 moved = action->followOffset - follow;
    EXPECT_GT(moved.Magnitude(), 0);
    EXPECT_LE(moved.Magnitude(), CameraController::ShakeAmplitude * 1.5f);
    const engine::Vector3 aimMoved = action->lookAtOffset - aim;
    EXPECT_NEAR(aimMoved.x, moved.x, 1e-5f) << "moved, not turned";
    EXPECT_NEAR(aimMoved.y, moved.y, 1e-5f);
    EXPECT_NEAR(aimMoved.z, moved.z, 1e-5f);
    controller->Shake();  // again before the first is over
    Run(60);
    EXPECT_FALSE(controller->IsShaking());
    EXPECT_EQ(action->followOffset, follow);
    EXPECT_EQ(action->lookAtOffset, aim);
}

}  // namespace
}  // namespace Kelvarro::Testing
