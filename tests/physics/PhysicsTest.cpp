/*
 * Exercises bodies, colliders and trigger contacts by ticking a whole World on a manual clock. A
 * test builds its objects, lets Frames() advance time in steps of 0.02 s, and then reads
 * positions, velocities or the contact log. Objects made with the fixture's Object() carry a
 * ContactLog that writes to one shared list, so that list shows both who was told of a contact and
 * in what order. Changes to bodies and colliders need at least one frame before their effect on
 * the simulation can be read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

using namespace engine;

namespace {

// Records every trigger contact its object is told about.
struct ContactLog : Component {
    // Not owned. It must be set before the first contact, as the callback uses it unchecked.
    std::vector<std::string>* log = nullptr;
    void OnTriggerEnter(Collider& other) override {
        // The object being told comes first: "region<-warrior" means region heard about warrior.
        log->push_back(GetGameObject().Name() + "<-" + other.GetGameObject().Name());
    }
};

// Turns its own collider off inside the callback, so one pass counts one contact. The object must
// carry a collider, since the result is not checked.
struct DisableOnContact : Component {
    int contacts = 0;
    void OnTriggerEnter(Collider&) override {
        ++contacts;
        GetComponent<Collider>()->SetEnabled(false);
    }
};

class PhysicsTest : public ::testing::Test {
  protected:
    World world;
    std::vector<std::string> log;

    // One tick covers exactly one fixed step, so n frames are n steps and 50 of them make a
    // second.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.GetManualClock()->Advance(0.02);
            world.Tick();
        }
    }
    GameObject* Object(const char* name, Vector3 at) {
        GameObject* go = GameObject::Create(name);
        go->GetTransform().SetPosition(at);
        go->AddComponent<ContactLog>()->log = &log;
        return go;
    }
    PhysicsSystem& Physics() { return world.GetSystem<PhysicsSystem>(); }
};

TEST_F(PhysicsTest, DynamicBodyFallsAndLandsOnStaticFloor) {
    GameObject* floor = Object("floor", {0, -0.5f, 0});
    // One unit thick and centred at -0.5, so its top lies at y = 0 and a ball of radius 0.5 comes
    // to rest at 0.5.
    floor->AddComponent<BoxCollider>(Vector3{10, 1, 10});
    GameObject* ball = Object("ball", {0, 5, 0});
    ball->AddComponent<SphereCollider>(0.5f);
    auto* rb = ball->AddComponent<Rigidbody>();

    Frames(25);  // 0.5 s of free fall: about 1.2 m
    // Half of g times 0.5 squared is about 1.23, which puts the ball near 3.77. The tolerance
    // leaves room for the error of fixed steps.
    EXPECT_NEAR(ball->GetTransform().Position().y, 5 - 0.5f * 9.81f * 0.25f, 0.1f);
    EXPECT_LT(rb->Velocity().y, -4.5f);

    Frames(150);
    EXPECT_NEAR(ball->GetTransform().Position().y, 0.5f, 0.08f);
    EXPECT_TRUE(log.empty()) << "solid contacts are not trigger contacts";
}

TEST_F(PhysicsTest, GravityOffAndFrozenBodiesStayPut) {
    GameObject* a = Object("a", {0, 1, 0});
    a->AddComponent<Rigidbody>()->SetUseGravity(false);
    GameObject* b = Object("b", {2, 1, 0});
    auto* frozen = b->AddComponent<Rigidbody>();
    frozen->SetConstraints(FreezeAll);
    Frames(50);
    EXPECT_NEAR(a->GetTransform().Position().y, 1, 1e-4f);
    EXPECT_NEAR(b->GetTransform().Position().y, 1, 1e-4f);

    frozen->SetConstraints(ConstraintsNone);  // a death lets the body go
    // Half a second of falling covers about 1.2, enough to get from 1 to below 0 with no floor in
    // the way.
    Frames(25);
    EXPECT_LT(b->GetTransform().Position().y, 0);
}

TEST_F(PhysicsTest, ImpulseForceAndTorque) {
    GameObject* a = Object("a", {});
    auto* ra = a->AddComponent<Rigidbody>();
    ra->SetMass(0.5f);
    ra->SetUseGravity(false);
    // An impulse of 5 on a mass of 0.5 gives a speed of 10 at once; 25 frames, or 0.5 s, then
    // cover 5 units.
    ra->AddForce({5, 0, 0}, ForceMode::Impulse);
    Frames(1);
    EXPECT_NEAR(ra->Velocity().x, 10, 1e-3f);
    Frames(24);
    EXPECT_NEAR(a->GetTransform().Position().x, 5, 0.01f);

    // A force acts over one step only: the velocity it leaves does not keep growing.
    GameObject* b = Object("b", {0, 0, 5});
    auto* rbB = b->AddComponent<Rigidbody>();
    rbB->SetUseGravity(false);
    Frames(1);
    // The default mode is a lasting force, so it is scaled by the step: 50 times 0.02 adds a speed
    // of 1 to a body of mass 1.
    rbB->AddForce({0, 0, 50});
    Frames(1);
    EXPECT_NEAR(rbB->Velocity().z, 50 * 0.02f, 1e-4f);
    Frames(10);
    EXPECT_NEAR(rbB->Velocity().z, 50 * 0.02f, 1e-4f);

    // A hard spin is cut back to the body's largest angular speed.
    rbB->AddTorque({600, 0, 0});
    Frames(2);
    EXPECT_NEAR(rbB->AngularVelocity().x, rbB->MaxAngularVelocity(), 0.05f);
    EXPECT_NE(b->GetTransform().Rotation(), Quaternion::Identity());
}

TEST_F(PhysicsTest, KinematicBodiesIgnoreForcesAndFollowTheirNodes) {
    GameObject* k = Object("k", {0, 2, 0});
    auto* rb = k->AddComponent<Rigidbody>();
    rb->SetKinematic(true);
    k->AddComponent<CapsuleCollider>(0.3f, 2.0f);
    // Dropped, not saved up: after the release further down, the speed along x is still 0.
    rb->AddForce({100, 0, 0}, ForceMode::Impulse);
    Frames(10);
    EXPECT_EQ(k->GetTransform().Position(), (Vector3{0, 2, 0}));

    // Swung fast by its node, then let go somewhere new: it starts from there, at rest.
    for (int i = 0; i < 3; ++i) {
        k->GetTransform().Translate({1, 0, 0});
        Frames(1);
    }
    k->GetTransform().SetPosition({3, 2, 0});
    rb->SetKinematic(false);
    rb->AddForce({0, 0, 1}, ForceMode::Impulse);
    Frames(1);
    EXPECT_NEAR(k->GetTransform().Position().x, 3, 1e-3f);
    EXPECT_NEAR(rb->Velocity().z, 1, 1e-3f);
    EXPECT_NEAR(rb->Velocity().x, 0, 1e-3f);
    // Gravity acts from the very first step after the release.
    EXPECT_LT(k->GetTransform().Position().y, 2);
}

// A kinematic body moved by its node into a still trigger volume: the case Bullet filters out
// unless the volume is a ghost that asks the broadphase itself.
TEST_F(PhysicsTest, KinematicWarriorEnteringStaticTriggerIsReportedToBothObjects) {
    GameObject* region = Object("region", {-6, 1, 0});
    // Reaches from x = -7 to -5. The warrior's radius is 0.4, so contact begins near x = -4.6,
    // after some 26 of the 30 steps below.
    region->AddComponent<BoxCollider>(Vector3{2, 4, 4})->SetTrigger(true);
    GameObject* warrior = Object("warrior", {-2, 1, 0});
    warrior->AddComponent<Rigidbody>()->SetKinematic(true);
    warrior->AddComponent<CapsuleCollider>(0.4f, 2.0f)->SetTrigger(true);

    Frames(5);
    EXPECT_TRUE(log.empty());
    for (int i = 0; i < 30; ++i) {  // walk into it, 0.1 a step
        warrior->GetTransform().Translate({-0.1f, 0, 0});
        Frames(1);
    }
    // One entry for each side, the region first. The comparison is exact, so this order matters.
    std::vector<std::string> once{"region<-warrior", "warrior<-region"};
    EXPECT_EQ(log, once);
    Frames(20);  // staying inside is no new contact
    EXPECT_EQ(log, once);

    // Frames run while it is outside, so that the old contact ends before the jump back in.
    warrior->GetTransform().SetPosition({0, 1, 0});
    Frames(2);
    warrior->GetTransform().SetPosition({-5.5f, 1, 0});
    Frames(1);
    EXPECT_EQ(log.size(), 4u) << "leaving and coming back is a new contact";
}

// The two overlap from the start, yet nothing is reported while neither has a Rigidbody. Giving
// one of them a body, even a kinematic one, is enough, and both sides are then told.
TEST_F(PhysicsTest, ContactsNeedABodyOnOneSide) {
    GameObject* region = Object("region", {0, 0, 0});
    region->AddComponent<BoxCollider>()->SetTrigger(true);
    GameObject* rock = Object("rock", {0.2f, 0, 0});
    rock->AddComponent<SphereCollider>(0.5f);
    Frames(5);
    EXPECT_TRUE(log.empty());

    rock->AddComponent<Rigidbody>()->SetKinematic(true);
    Frames(1);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(PhysicsTest, ThrownTriggerHitsOnceAndDisabledCollidersAreOut) {
    GameObject* target = Object("target", {4, 1, 0});
    target->AddComponent<Rigidbody>()->SetKinematic(true);
    target->AddComponent<CapsuleCollider>(0.4f, 2.0f)->SetTrigger(true);
    // A second trigger, 3 units to the side and out of the blade's path, so it must not add a
    // contact.
    target->AddComponent<CapsuleCollider>(0.4f, 2.0f, 1, Vector3{0, 0, 3})->SetTrigger(true);

    // Made without Object(), so it has no ContactLog and the shared list holds the target's side
    // only.
    GameObject* blade = GameObject::Create("blade");
    blade->GetTransform().SetPosition({0, 1, 0});
    auto* hits = blade->AddComponent<DisableOnContact>();
    auto* rb = blade->AddComponent<Rigidbody>();
    rb->SetKinematic(true);
    auto* collider = blade->AddComponent<SphereCollider>(0.2f);
    collider->SetTrigger(true);
    collider->SetEnabled(false);  // in the hand
    Frames(3);

    collider->SetEnabled(true);
    // Speed is 5 / 0.5 = 10, so the blade meets the capsule after about 0.34 s, having dropped
    // some 0.6, still within its height. After 40 frames it is near x = 8.
    rb->SetKinematic(false);
    rb->SetMass(0.5f);
    rb->AddForce({5, 0, 0}, ForceMode::Impulse);
    Frames(40);
    EXPECT_EQ(hits->contacts, 1);
    EXPECT_FALSE(collider->Enabled());
    // The target is still told, although the blade switches its collider off during the contact.
    EXPECT_EQ(log, (std::vector<std::string>{"target<-blade"}));
    EXPECT_GT(blade->GetTransform().Position().x, 4) << "a spent weapon flies on";
}

TEST_F(PhysicsTest, FixedStepsFollowGameTime) {
    // Asked for before the clock moves, so the system is in the world from the first tick.
    Physics();
    // Sixty ticks add up to one second, which holds 50 steps of 0.02 s; some ticks therefore take
    // no step.
    for (int i = 0; i < 60; ++i) {
        world.GetManualClock()->Advance(1.0 / 60);
        world.Tick();
    }
    EXPECT_EQ(Physics().StepCount(), 50);
}

TEST_F(PhysicsTest, DestroyedAndDeactivatedObjectsLeaveThePhysicsWorld) {
    GameObject* a = Object("a", {});
    a->AddComponent<Rigidbody>();
    a->AddComponent<BoxCollider>();
    GameObject* b = Object("b", {3, 0, 0});
    b->AddComponent<SphereCollider>()->SetTrigger(true);
    GameObject* c = Object("c", {6, 0, 0});
    c->AddComponent<SphereCollider>();
    Frames(1);
    // A body and a collider on the same object count as one.
    EXPECT_EQ(Physics().ObjectCount(), 3);
    Destroy(a);
    c->SetActive(false);
    Frames(1);
    EXPECT_EQ(Physics().ObjectCount(), 1);
    c->SetActive(true);
    Frames(1);
    EXPECT_EQ(Physics().ObjectCount(), 2);
    // The rest goes with the world; the sanitizers check that nothing is left dangling.
}

TEST_F(PhysicsTest, ScaledNodesScaleTheirShapes) {
    GameObject* region = Object("region", {0, 0, 0});
    // The box now reaches x = 2 instead of 0.5. The probe spans 1.4 to 1.8, so it touches only if
    // the scale is applied.
    region->GetTransform().SetLocalScale({4, 1, 1});
    region->AddComponent<BoxCollider>()->SetTrigger(true);
    GameObject* probe = Object("probe", {1.6f, 0, 0});
    probe->AddComponent<Rigidbody>()->SetKinematic(true);
    probe->AddComponent<SphereCollider>(0.2f);
    Frames(1);
    EXPECT_EQ(log.size(), 2u);
}

TEST(PhysicsCloneTest, TemplatesCopyBodiesAndColliders) {
    World world;
    GameObject* original = GameObject::Create("weapon");
    auto* rb = original->AddComponent<Rigidbody>();
    rb->SetKinematic(true);
    rb->SetMass(0.5f);
    auto* col = original->AddComponent<CapsuleCollider>(0.1f, 1.0f, 2, Vector3{0, 0, 0.5f});
    col->SetTrigger(true);
    col->SetEnabled(false);
    // Copied before any tick, so the settings must come from the components themselves and not
    // from a simulated state.
    GameObject* copy = Instantiate(*original);
    auto* rb2 = copy->GetComponent<Rigidbody>();
    auto* col2 = copy->GetComponent<CapsuleCollider>();
    // Fatal on failure, because both pointers are used below. A disabled collider must still be
    // found by GetComponent.
    ASSERT_TRUE(rb2 && col2);
    EXPECT_TRUE(rb2->IsKinematic());
    EXPECT_FLOAT_EQ(rb2->Mass(), 0.5f);
    EXPECT_TRUE(col2->IsTrigger());
    EXPECT_FALSE(col2->Enabled());
    EXPECT_EQ(col2->Direction(), 2);
    EXPECT_EQ(col2->Center(), (Vector3{0, 0, 0.5f}));
}

}  // namespace
