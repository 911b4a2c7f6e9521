// Copies of templates: where a copy lands, with and without a parent.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/World.h"
#include "engine/render/MeshRenderer.h"
#include "tests/support/TestWorld.h"

using namespace engine;
using Kelvarro::Testing::TestWorld;

namespace {

// Compares each axis on its own, with a tolerance for the rounding that rotations bring in.
void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(Instantiate,
     ACopyWithoutAParentStandsWhereTheOriginalStandsAndOneWithAParentKeepsItsLocalPlace) {
    TestWorld t;
    GameObject* holder = GameObject::Create("holder");
    holder->GetTransform().SetLocalPosition({10, 0, 0});
    holder->GetTransform().SetLocalRotation(Quaternion::Euler(0, 0, 90));
    GameObject* original = GameObject::Create("original", &holder->GetTransform());
    original->GetTransform().SetLocalPosition({1, 2, 0});
    original->GetTransform().SetLocalScale({2, 2, 2});
    original->AddComponent<MeshRenderer>();
    // The holder turns (1, 2, 0) by 90 degrees into (-2, 1, 0) and shifts it by 10 along x, which
    // gives (8, 1, 0).
    const Vector3 worldAt = original->GetTransform().Position();

    GameObject* loose = Instantiate(*original);
    EXPECT_EQ(loose->GetTransform().Parent(), nullptr);
    ExpectNear(loose->GetTransform().Position(), worldAt);
    // The original has no rotation of its own; the copy must carry the 90 degrees it got from its
    // holder.
    ExpectNear(loose->GetTransform().Rotation().EulerAngles(), {0, 0, 90});
    // The holder is not scaled, so local and world scale agree here.
    EXPECT_EQ(loose->GetTransform().LocalScale(), (Vector3{2, 2, 2}));
    EXPECT_EQ(loose->Name(), "original(Clone)");

    GameObject* other = GameObject::Create("other");
    other->GetTransform().SetLocalPosition({-5, 0, 0});
    // The copy keeps the local (1, 2, 0), and its new parent shifts it to (1 - 5, 2, 0) = (-4, 2,
    // 0).
    GameObject* placed = Instantiate(*original, &other->GetTransform());
    EXPECT_EQ(placed->GetTransform().LocalPosition(), (Vector3{1, 2, 0}));
    ExpectNear(placed->GetTransform().Position(), {-4, 2, 0});
}

}  // namespace
