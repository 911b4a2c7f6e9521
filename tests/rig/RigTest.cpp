// The camera rig: the live virtual camera by priority, following and aiming, and blends.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/rig/CameraBrain.h"
#include "engine/rig/VirtualCamera.h"
#include "tests/support/TestWorld.h"

namespace engine {
namespace {

using Kelvarro::Testing::TestWorld;

class RigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        a = Virtual("A", 10, {0, 0, -10}, 60);
        b = Virtual("B", 5, {8, 0, -10}, 40);
        GameObject* node = GameObject::Create("Camera");
        camera = node->AddComponent<Camera>();
        brain = node->AddComponent<CameraBrain>();
        world.Frame(1, 0.1);
    }
    VirtualCamera* Virtual(const char* name, int priority, Vector3 at, float fov) {
        GameObject* go = GameObject::Create(name);
        go->GetTransform().SetPosition(at);
        auto* v = go->AddComponent<VirtualCamera>();
        v->priority = priority;
        v->fieldOfView = fov;
        return v;
    }
    float X() const { return brain->GetTransform().Position().x; }

    TestWorld world;
    VirtualCamera *a = nullptr, *b = nullptr;
    Camera* camera = nullptr;
    CameraBrain* brain = nullptr;
};

TEST_F(RigTest, TheFirstLiveCameraIsACut) {
    EXPECT_EQ(brain->ActiveVirtualCamera(), a);
    EXPECT_FALSE(brain->IsBlending());
    EXPECT_FLOAT_EQ(X(), 0);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 60);
}

TEST_F(RigTest, AChangeBlendsOverOneSecondEasingInAndOut) {
    b->priority = 11;
    world.Frame(1, 0.1);  // the change is seen: the blend starts where the camera is
    EXPECT_EQ(brain->ActiveVirtualCamera(), b);
    EXPECT_TRUE(brain->IsBlending());
    EXPECT_NEAR(X(), 0, 1e-4f);
    world.Frame(2, 0.125);  // 0.25 s: eased in, an eighth of the way
    EXPECT_NEAR(X(), 1, 1e-3f);
    world.Frame(2, 0.125);  // 0.5 s: half way
    EXPECT_NEAR(X(), 4, 1e-3f);
    EXPECT_NEAR(camera->fieldOfView, 50, 1e-3f);
    world.Frame(2, 0.125);  // 0.75 s: eased out
    EXPECT_NEAR(X(), 7, 1e-3f);
    world.Frame(2, 0.125);
    EXPECT_FALSE(brain->IsBlending());
    EXPECT_NEAR(X(), 8, 1e-4f);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 40);
}

TEST_F(RigTest, ABlendCutShortBlendsOnFromWhereTheCameraIs) {
    b->priority = 11;
    world.Frame(1, 0.1);
    world.Frame(4, 0.125);  // half way: x = 4
    b->priority = 1;        // back to A
    world.Frame(1, 0.1);
    EXPECT_EQ(brain->ActiveVirtualCamera(), a);
    EXPECT_NEAR(X(), 4, 1e-3f);
    world.Frame(4, 0.125);
    EXPECT_NEAR(X(), 2, 1e-3f);
}

TEST_F(RigTest, OnlyLiveCamerasCountAndTiesGoToTheNewest) {
    a->GetGameObject().SetActive(false);
    world.Frame(1, 0.1);
    EXPECT_EQ(brain->ActiveVirtualCamera(), b);
    b->SetEnabled(false);
    a->GetGameObject().SetActive(true);
    world.Frame(1, 0.1);
    EXPECT_EQ(brain->ActiveVirtualCamera(), a);
    b->priority = 10;
    b->SetEnabled(true);  // enabled after A, same priority
    world.Frame(1, 0.1);
    EXPECT_EQ(brain->ActiveVirtualCamera(), b);
}

TEST_F(RigTest, AVirtualCameraFollowsAndAims) {
    GameObject* target = GameObject::Create("Target");
    target->GetTransform().SetPosition({3, 1, 0});
    a->follow = target;
    a->followOffset = {0, 0, -5};
    a->lookAt = target;
    brain->blendTime = 0;
    world.Frame(1, 0.1);
    EXPECT_NEAR(brain->GetTransform().Position().x, 3, 1e-4f);
    EXPECT_NEAR(brain->GetTransform().Position().z, -5, 1e-4f);
    Vector3 forward = brain->GetTransform().Forward();
    EXPECT_NEAR(forward.z, 1, 1e-4f);
    a->follow.Reset();
    target->GetTransform().SetPosition({3, 6, 0});  // above: the camera tilts up to it
    world.Frame(1, 0.1);
    EXPECT_GT(brain->GetTransform().Forward().y, 0.5f);
    // Aiming at a point above the target: here, level with the camera.
    target->GetTransform().SetPosition({3, 0, 0});
    a->lookAtOffset = {0, brain->GetTransform().Position().y, 0};
    world.Frame(1, 0.1);
    EXPECT_NEAR(brain->GetTransform().Forward().y, 0, 1e-4f);
}

}  // namespace
}  // namespace engine
