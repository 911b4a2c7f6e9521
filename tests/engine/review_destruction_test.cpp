// Deferred destruction follows the hierarchy as it stands when the frame ends: what was moved
// out from under a destroyed object lives on, what was put under it goes with it.
#include <gtest/gtest.h>

#include <vector>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "tests/support/TestWorld.h"

using namespace engine;
using Kelvarro::Testing::TestWorld;

namespace {

struct Steps : Component {
    int updates = 0;
    // Null when the test does not follow this component's end; OnDestroy then reports nothing.
    bool* destroyed = nullptr;
    Steps() = default;
    explicit Steps(bool* flag) : destroyed(flag) {}
    void Update() override { ++updates; }
    void OnDestroy() override {
        if (destroyed) *destroyed = true;
    }
};

struct DeferredDestruction : ::testing::Test {
    TestWorld t;
    // Declared after t, and so created once the world is there.
    GameObject* parent = GameObject::Create("parent");
};

TEST_F(DeferredDestruction, AChildMovedOutBeforeTheFrameEndsSurvivesAndKeepsRunning) {
    GameObject* child = GameObject::Create("child", &parent->GetTransform());
    GameObject* grandchild = GameObject::Create("grandchild", &child->GetTransform());
    bool destroyed = false;
    auto* steps = child->AddComponent<Steps>(&destroyed);
    auto* deep = grandchild->AddComponent<Steps>();
    t.Frame();
    // Refs are taken before the Destroy because the raw pointers cannot show whether their objects
    // still exist afterwards.
    Ref<GameObject> parentRef = parent, childRef = child;
    Destroy(parent);
    child->GetTransform().SetParent(nullptr, false);
    // Nothing has run since the move, so the answer comes from where the object hangs now, not
    // from a mark left on it by its parent's Destroy.
    EXPECT_FALSE(child->IsDestroyPending());
    EXPECT_FALSE(grandchild->IsDestroyPending());
    t.Frame(3);
    EXPECT_FALSE(parentRef);
    ASSERT_TRUE(childRef);
    EXPECT_FALSE(destroyed);
    // One update before the Destroy and three after the move: 1 + 3 = 4, with no frame lost.
    EXPECT_EQ(steps->updates, 4);
    EXPECT_EQ(deep->updates, 4);
    EXPECT_EQ(child->GetComponent<Steps>(), steps);
    EXPECT_EQ(t.World().FindObjectOfType<Steps>(), steps);
}

TEST_F(DeferredDestruction, WhatWasDestroyedItselfStaysDestroyedWhenMovedOut) {
    GameObject* child = GameObject::Create("child", &parent->GetTransform());
    GameObject* kept = GameObject::Create("kept", &child->GetTransform());
    GameObject* doomed = GameObject::Create("doomed", &child->GetTransform());
    auto* component = kept->AddComponent<Steps>();
    kept->AddComponent<Steps>();
    Ref<GameObject> childRef = child, keptRef = kept, doomedRef = doomed;
    Ref<Steps> componentRef = component;
    Destroy(parent);
    Destroy(doomed);     // asked for while already going with its parent
    Destroy(component);  // likewise
    // Frees the child and its remaining subtree from the parent's fate, but does not take back the
    // two requests made directly above.
    child->GetTransform().SetParent(nullptr, false);
    t.Frame();
    EXPECT_TRUE(childRef);
    EXPECT_TRUE(keptRef);
    EXPECT_FALSE(doomedRef);
    EXPECT_FALSE(componentRef);
    // The second Steps was never named in a Destroy, so one of the two is left on the object.
    EXPECT_EQ(kept->GetComponents<Steps>().size(), 1u);
}

TEST_F(DeferredDestruction, WhatIsPutUnderADestroyedObjectGoesWithIt) {
    bool movedDestroyed = false, createdDestroyed = false;
    GameObject* moved = GameObject::Create("moved");
    moved->AddComponent<Steps>(&movedDestroyed);
    t.Frame();
    Ref<GameObject> movedRef = moved;
    Destroy(parent);
    // The Destroy comes first and the move second, so the object is condemned only by its new
    // place in the hierarchy.
    moved->GetTransform().SetParent(&parent->GetTransform(), false);
    GameObject* created = GameObject::Create("created", &parent->GetTransform());
    created->AddComponent<Steps>(&createdDestroyed);
    Ref<GameObject> createdRef = created;
    // Covers the third way in: a component added straight to the condemned object.
    Ref<Steps> added = parent->AddComponent<Steps>();
    t.Frame(3);  // nothing steps a component that is gone
    EXPECT_FALSE(movedRef);
    EXPECT_FALSE(createdRef);
    EXPECT_FALSE(added);
    EXPECT_TRUE(movedDestroyed) << "a component that woke is told it goes";
    // None of the three Steps may be found anywhere in the world.
    EXPECT_EQ(t.World().FindObjectOfType<Steps>(), nullptr);
}

}  // namespace
