// The boot component's per-frame step against the real scene manager: the battle scene stays
// open, and a restart waits as long after many levels as after the first.
#include <gtest/gtest.h>

#include "core/GameManager.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "scenes/Scene.h"
#include "scenes/SceneManager.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro {
namespace {

struct GameManagerTest : ::testing::Test {
    void SetUp() override {
        // As the game authors them: the first scene holds the boot component and the manager;
        // the battle scene is a plain screen that a restart reloads.
        t.World().RegisterScene("GameManager", [](engine::Scene&) {
            engine::GameObject* root = engine::GameObject::Create("GameManager");
            root->AddComponent<GameManager>();
            root->AddComponent<SceneManager>();
        });
        t.World().RegisterScene("Gameplay", [](engine::Scene&) {
            engine::GameObject::Create("Gameplay")->AddComponent<Scene>();
        });
        t.World().LoadSceneNow("GameManager");
    }

    SceneBase* Battle() { return SceneManager::Instance()->GetLoadedScene(SceneID::Gameplay); }

    // Frames until the battle scene is open again (a new instance, the manager idle); -1 if it
    // never comes.
    int FramesUntilReopened(uint64_t old) {
        for (int n = 1; n <= 1000; ++n) {
            t.Frame();
            SceneBase* now = Battle();
            if (now && now->InstanceId() != old && !SceneManager::Instance()->CurrentAction())
                return n;
        }
        return -1;
    }

    // A level: some frames of play, then the restart button's reload. Returns its wait.
    int PlayLevelAndRestart() {
        t.Frame(30);
        const uint64_t old = Battle()->InstanceId();
        SceneManager::Instance()->ReloadScene(SceneID::Gameplay, {});
        return FramesUntilReopened(old);
    }

    Testing::TestWorld t;
};

TEST_F(GameManagerTest, TheRestartAfterLevelTwoHundredWaitsAsLongAsAfterLevelOne) {
    ASSERT_GT(FramesUntilReopened(0), 0) << "the battle scene opens on its own";
    const int first = PlayLevelAndRestart();
    ASSERT_GT(first, 0);
    for (int level = 2; level < 200; ++level) ASSERT_EQ(PlayLevelAndRestart(), first) << level;
    EXPECT_EQ(PlayLevelAndRestart(), first);
    EXPECT_LE(SceneManager::Instance()->QueueLength(), 1u);
}

TEST_F(GameManagerTest, AClosedBattleSceneIsOpenedAgain) {
    ASSERT_GT(FramesUntilReopened(0), 0);
    const uint64_t old = Battle()->InstanceId();
    SceneManager::Instance()->CloseScene(SceneID::Gameplay);
    EXPECT_GT(FramesUntilReopened(old), 0);
    EXPECT_EQ(SceneManager::Instance()->VisibleSceneNames(), std::vector<std::string>{"Gameplay"});
}

}  // namespace
}  // namespace Kelvarro
