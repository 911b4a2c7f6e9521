// Screens loaded from the engine: which root the manager takes, what it leaves to be unloaded,
// and what it does with a root of the wrong kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "scenes/Popup.h"
#include "scenes/Scene.h"
#include "scenes/SceneManager.h"
#include "tests/support/TestWorld.h"

using namespace Kelvarro;
using engine::GameObject;
using engine::Ref;

namespace {

struct Loading : ::testing::Test {
    Loading() {
        t.World().RegisterScene("Boot", [](engine::Scene&) {});
        t.World().LoadSceneNow("Boot");
        manager = GameObject::Create("SceneManager")->AddComponent<SceneManager>();
    }
    Testing::TestWorld t;
    SceneManager* manager = nullptr;
};

TEST_F(Loading, TheScreenUnderAnInnerNodeIsTakenOutAndTheRestOfItsSceneGoes) {
    t.World().RegisterScene("Gameplay", [](engine::Scene&) {
        GameObject* holder = GameObject::Create("holder");
        GameObject* inner = GameObject::Create("inner", &holder->GetTransform());
        inner->AddComponent<Scene>();
        GameObject::Create("stray");
    });
    manager->OpenScene(SceneID::Gameplay, {}, SceneOpenType::Additive);
    t.Frame(2);
    ASSERT_EQ(manager->VisibleSceneNames(), std::vector<std::string>{"Gameplay"});
    SceneBase* screen = manager->GetLoadedScene(SceneID::Gameplay);
    EXPECT_EQ(screen->GetTransform().Parent(), manager->SceneNode());
    EXPECT_EQ(screen->ID(), SceneID::Gameplay);
    EXPECT_EQ(manager->CurrentAction(), nullptr);
    t.Frame();
    EXPECT_EQ(t.World().GetSceneByName("Gameplay"), nullptr) << "the emptied scene is unloaded";
    for (auto* c : t.World().FindObjectsOfType<engine::Component>()) {
        EXPECT_NE(c->GetGameObject().Name(), "holder");
        EXPECT_NE(c->GetGameObject().Name(), "stray");
    }
    EXPECT_TRUE(screen->GetGameObject().ActiveInHierarchy());
}

// A popup root opened as a scene, or a scene root opened as a popup, is refused with one error
// and the queue moves on; nothing is shown and the next request loads it again.
TEST_F(Loading, ARootOfTheWrongKindIsRefusedAndTheQueueMovesOn) {
    int builds = 0;
    bool popupRoot = true;
    t.World().RegisterScene("Gameplay", [&](engine::Scene&) {
        ++builds;
        GameObject* root = GameObject::Create("root");
        if (popupRoot)
            root->AddComponent<Popup>();
        else
            root->AddComponent<Scene>();
    });
    struct Case {
        const char* what;
        bool popupRoot;
        void (*request)(SceneManager&);
    };
    const Case cases[] = {
        {"popup opened as a scene", true,
         [](SceneManager& m) { m.OpenScene(SceneID::Gameplay, {}, SceneOpenType::Single); }},
        {"scene opened as a popup", false,
         [](SceneManager& m) { m.OpenPopup(SceneID::Gameplay, {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        popupRoot = c.popupRoot;
        const int before = builds;
        engine::LogCapture log;
        c.request(*manager);
        manager->CloseScene();  // waits behind the refused request
        t.Frame(2);
        EXPECT_EQ(builds, before + 1);
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
        EXPECT_TRUE(manager->VisibleSceneNames().empty());
        EXPECT_TRUE(manager->VisiblePopupNames().empty());
        t.Frame();
        EXPECT_EQ(manager->CurrentAction(), nullptr);
        EXPECT_EQ(manager->QueueLength(), 0u) << "the close behind it was taken";
        EXPECT_EQ(manager->GetLoadedScene(SceneID::Gameplay), nullptr);
        manager->ClosePopups();  // the popup shield's fade, if any, is not this test's business
        t.Frame(2);
    }
}

}  // namespace
