// Lines, meshes and particle bursts as the renderer reads them.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "tests/support/TestWorld.h"

namespace engine {
namespace {

using Kelvarro::Testing::TestWorld;

// Growing from 2 points to 4 fills the new ones with a copy of the last, so point 3 reads (1, 2,
// 0).
TEST(LineRendererTest, PositionsGrowFromTheLastPointAndShrinkFromTheEnd) {
    TestWorld world;
    auto* line = GameObject::Create("Line")->AddComponent<LineRenderer>();
    line->SetPositionCount(2);
    line->SetPosition(1, {1, 2, 0});
    line->SetPositionCount(4);
    EXPECT_EQ(line->GetPosition(3), Vector3(1, 2, 0));
    line->SetPositionCount(1);
    EXPECT_EQ(line->PositionCount(), 1);
    // The capture has to exist before the bad call to see its message. Index 5 on a line of one
    // point logs a single error and does not lengthen the line.
    LogCapture capture;
    line->SetPosition(5, {9, 9, 9});
    EXPECT_EQ(capture.Count(LogLevel::Error, "SetPosition"), 1);
    EXPECT_EQ(line->PositionCount(), 1);
}

TEST(LineRendererTest, LocalPointsAreReadThroughTheNode) {
    TestWorld world;
    GameObject* go = GameObject::Create("Line");
    go->GetTransform().SetPosition({10, 0, 0});
    auto* line = go->AddComponent<LineRenderer>();
    line->SetPositions({{1, 0, 0}});
    // Points count as world positions by default, so the node's offset of 10 is ignored. With
    // useWorldSpace off, the same point becomes 10 + 1 = 11.
    EXPECT_EQ(line->WorldPositions()[0], Vector3(1, 0, 0));
    line->useWorldSpace = false;
    EXPECT_NEAR(line->WorldPositions()[0].x, 11, 1e-5f);
}

TEST(LineRendererTest, ACopyOfATemplateKeepsItsLookAndPoints) {
    TestWorld world;
    GameObject* prefab = GameObject::Create("Line");
    prefab->SetLayer(8);
    auto* line = prefab->AddComponent<LineRenderer>();
    line->SetWidth(0.2f);
    line->SetColor({1, 0, 0, 1});
    line->SetPositions({{0, 0, 0}, {0, 1, 0}});
    prefab->SetActive(false);
    GameObject* copy = Instantiate(*prefab);
    auto* copied = copy->GetComponent<LineRenderer>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copy->Layer(), 8);
    EXPECT_EQ(copied->PositionCount(), 2);
    EXPECT_FLOAT_EQ(copied->endWidth, 0.2f);
    // Writes to the copy and then reads the template, which would show (5, 5, 0) if they shared
    // storage.
    copied->SetPosition(0, {5, 5, 0});
    EXPECT_EQ(line->GetPosition(0), Vector3(0, 0, 0)) << "copies do not share points";
}

TEST(MeshRendererTest, ShowsARenderTextureAsAPicture) {
    TestWorld world;
    auto* mesh = GameObject::Create("Quad")->AddComponent<MeshRenderer>(PrimitiveMesh::Quad);
    EXPECT_FALSE(mesh->IsTransparent());
    // Nothing but the texture changes between the two checks, so it alone turns the mesh
    // transparent.
    mesh->texture = RenderTexture::Create(64, 64);
    EXPECT_TRUE(mesh->IsTransparent());
    EXPECT_EQ(mesh->mesh, PrimitiveMesh::Quad);
}

class ParticleTest : public ::testing::Test {
  protected:
    // Runs after world is constructed, so the node is created in a live world. A speed of 4 varied
    // by 0.25 gives 3 to 5 units per second, the range the tests count on.
    void SetUp() override {
        GameObject* go = GameObject::Create("Burst");
        go->GetTransform().SetPosition({1, 2, 3});
        fx = go->AddComponent<ParticleSystem>();
        fx->burstCount = 12;
        fx->lifetime = 0.5f;
        fx->startSpeed = 4;
        fx->speedVariation = 0.25f;
    }
    TestWorld world;
    ParticleSystem* fx = nullptr;
};

TEST_F(ParticleTest, ABurstFliesOutAtItsSpeedAndDiesAtItsLifetime) {
    EXPECT_FALSE(fx->IsPlaying());
    fx->Play();
    ASSERT_EQ(fx->ParticleCount(), 12);
    // One step of 0.1 s carries a particle 0.3 to 0.5 units from the node; the 1e-4 allows for
    // float rounding.
    world.Frame(1, 0.1);
    for (const Particle& p : fx->Particles()) {
        float d = Vector3::Distance(p.position, {1, 2, 3});
        EXPECT_GE(d, 0.1f * 3 - 1e-4f);
        EXPECT_LE(d, 0.1f * 5 + 1e-4f);
        EXPECT_LT(p.Remaining(), 1);
    }
    // Four steps make 0.4 s, still short of the 0.5 s lifetime, and the fifth reaches it.
    world.Frame(3, 0.1);
    EXPECT_TRUE(fx->IsPlaying());
    world.Frame(1, 0.1);
    EXPECT_FALSE(fx->IsPlaying());
}

TEST_F(ParticleTest, PlayRestartsTheBurst) {
    fx->Play();
    world.Frame(4, 0.1);
    fx->Play();
    // 12 and not 24: the second Play replaces the particles still in flight.
    EXPECT_EQ(fx->ParticleCount(), 12);
    for (const Particle& p : fx->Particles()) EXPECT_FLOAT_EQ(p.age, 0);
    EXPECT_EQ(fx->PlayCount(), 2);
    // 0.8 s after the first Play its burst would be long over, so whatever is still playing dates
    // from the second.
    world.Frame(4, 0.1);
    EXPECT_TRUE(fx->IsPlaying()) << "the new burst lives its own full lifetime";
}

// Neither system sets a seed, so both use the default. Count, speed and variation are matched by
// hand, and the velocities must then be exactly equal, particle by particle.
TEST_F(ParticleTest, TheSameSeedGivesTheSameBurst) {
    auto* twin = GameObject::Create("Twin")->AddComponent<ParticleSystem>();
    twin->burstCount = 12;
    twin->GetTransform().SetPosition({1, 2, 3});
    twin->startSpeed = fx->startSpeed;
    twin->speedVariation = fx->speedVariation;
    world.Frame();
    fx->Play();
    twin->Play();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(fx->Particles()[i].velocity, twin->Particles()[i].velocity);
}

TEST_F(ParticleTest, AConeAroundUpKeepsParticlesAboveTheNode) {
    fx->spreadAngle = 30;
    fx->Play();
    // Even at the slowest speed of 3, a tilt of 30 degrees from up leaves an upward part of about
    // 2.6.
    for (const Particle& p : fx->Particles()) EXPECT_GT(p.velocity.y, 0);
}

}  // namespace
}  // namespace engine
