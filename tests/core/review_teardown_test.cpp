// The end of the game: a component that reaches for a manager while the world is torn down.
#include <gtest/gtest.h>

#include "core/Singleton.h"
#include "engine/GameObject.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro {
class LateManager : public Singleton<LateManager> {};
}  // namespace Kelvarro

using namespace Kelvarro;

namespace {

// Asks for a manager nobody made yet when it goes, as a listener unsubscribing would.
struct LateCaller : engine::Component {
    bool* reached;
    explicit LateCaller(bool* flag) : reached(flag) {}
    void OnDestroy() override {
        LateManager::Instance();
        *reached = true;
    }
};

TEST(Teardown, AManagerMadeWhileTheWorldGoesDoesNotUpsetTheTeardown) {
    bool reached = false;
    {
        Testing::TestWorld t;
        // Sixteen roots in all: one more makes the scene's list grow.
        for (int i = 0; i < 14; ++i) engine::GameObject::Create("filler");
        engine::GameObject::Create("caller")->AddComponent<LateCaller>(&reached);
        engine::GameObject::Create("after");
        t.Frame();
    }
    EXPECT_TRUE(reached);
}

}  // namespace
