// The scene manager: its queue of actions, screens and popups, the shield, reloads and
// preloads, and the screens it takes from scenes loaded by the engine.
#include <gtest/gtest.h>

#include <any>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "scenes/Popup.h"
#include "scenes/Scene.h"
#include "scenes/SceneManager.h"
#include "scenes/SceneShield.h"
#include "tests/support/TestWorld.h"

using namespace Kelvarro;
using engine::GameObject;
using engine::Ref;
using Kelvarro::Testing::TestWorld;

namespace {

// Shared by all probes and filled in call order with entries like "P1.Out", so one vector shows
// how calls on different screens interleave. It outlives the fixture, which is why SetUp clears
// it; tests that care only about a later step clear it again midway.
std::vector<std::string> g_events;

// A screen that records what the manager does to it; it can hold its in transition open.
struct ProbeScene : Scene {
    // While set, AnimateIn stops short of the base call. The open or reload that showed the screen
    // then stays the manager's current action until the test calls FinishIn.
    bool holdIn = false;
    std::any lastData;
    int inits = 0;
    // A snapshot taken inside Init. Reading the list after the frame could not tell whether the
    // old scenes left before or after the new one was initialised.
    std::vector<std::string> visibleAtInit;
    void Init(const std::any& data) override {
        ++inits;
        lastData = data;
        // This goes through the singleton, so a manager has to exist by the time a probe's Init
        // runs.
        visibleAtInit = SceneManager::Instance()->VisibleSceneNames();
        g_events.push_back(GetGameObject().Name() + ".Init");
    }
    void AnimateIn() override {
        g_events.push_back(GetGameObject().Name() + ".In");
        if (!holdIn) Scene::AnimateIn();
    }
    void AnimateOut() override {
        g_events.push_back(GetGameObject().Name() + ".Out");
        Scene::AnimateOut();
    }
    void OnBackButtonPressed() override { g_events.push_back(GetGameObject().Name() + ".Back"); }
    // Calls the base directly, past the override. A held transition therefore completes even
    // though holdIn is still true, and no second ".In" is recorded.
    void FinishIn() { Scene::AnimateIn(); }
};

struct ProbePopup : Popup {
    int inits = 0;
    void Init(const std::any&) override { ++inits; }
    void AnimateIn() override {
        // Recorded before the base call, here and in AnimateOut, so that anything the base sets
        // off within the same call is logged after this entry and not ahead of it.
        g_events.push_back(GetGameObject().Name() + ".In");
        Popup::AnimateIn();
    }
    void AnimateOut() override {
        g_events.push_back(GetGameObject().Name() + ".Out");
        Popup::AnimateOut();
    }
    void OnBackButtonPressed() override { g_events.push_back(GetGameObject().Name() + ".Back"); }
};

struct Manager : ::testing::Test {
    void SetUp() override {
        g_events.clear();
        // The first scene, which holds the manager and stays loaded, as in the game.
        t.World().RegisterScene("Boot", [](engine::Scene&) {});
        t.World().LoadSceneNow("Boot");
    }

    // An engine scene whose root carries a screen of type T, plus a stray root.
    template <class T>
    void Register(const std::string& name, bool alive = false, bool hold = false) {
        // The builder runs at load time, after Register has returned, so alive and hold are
        // captured by copy. It runs again for each load, which gives a reload a new object.
        t.World().RegisterScene(name, [=](engine::Scene& s) {
            // The suffix keeps the root's own name apart from the scene's. The expected events
            // read "P1.Back" and not "P1-root.Back", so the tests also rely on the object bearing
            // the scene's name once the manager has it.
            GameObject* root = GameObject::Create(s.Name() + "-root");
            T* screen = root->AddComponent<T>();
            screen->aliveAfterClose = alive;
            // Popup probes have no holdIn member, so the assignment must be compiled out for them;
            // passing hold for a popup has no effect.
            if constexpr (std::is_same_v<T, ProbeScene>) screen->holdIn = hold;
            // A second root without a screen. The manager has no use for it, so it should
            // disappear together with its engine scene.
            GameObject::Create("stray");
        });
    }
    // The manager's object with the popup shield authored as its first child.
    SceneManager* CreateManager() {
        GameObject* go = GameObject::Create("SceneManager");
        // Kept inactive while it is put together, so that popupShield is already assigned when the
        // activation below starts the manager. Tests read the adopted screens as soon as this
        // function returns, so any scene meant for adoption must be loaded before the call.
        go->SetActive(false);
        GameObject* shieldObject = GameObject::Create("shield", &go->GetTransform());
        shieldObject->SetActive(false);
        shield = shieldObject->AddComponent<SceneShield>();
        auto* m = go->AddComponent<SceneManager>();
        m->popupShield = shield.Get();
        go->SetActive(true);
        return m;
    }
    // Index 0 is the lowest scene and the last index the top one. A bad index throws from at(),
    // while a scene that is no ProbeScene gives null.
    ProbeScene* Visible(SceneManager* m, size_t i) {
        return dynamic_cast<ProbeScene*>(m->VisibleScenes().at(i).Get());
    }

    // Declared before the shield reference and therefore destroyed after it: members go in reverse
    // order, so the world outlives what points into it.
    TestWorld t;
    Ref<SceneShield> shield;
};

TEST_F(Manager, AdoptsLoadedScreensAndUnloadsTheirEngineScenes) {
    Register<ProbeScene>("Gameplay");
    Register<ProbePopup>("Dialog");
    t.World().LoadSceneNow("Gameplay");
    t.World().LoadSceneNow("Dialog");
    SceneManager* m = CreateManager();
    EXPECT_EQ(m->VisibleSceneNames(), std::vector<std::string>{"Gameplay"});
    EXPECT_EQ(m->VisiblePopupNames(), std::vector<std::string>{"Dialog"});
    // The names come back sorted, not in load order: Gameplay was loaded first, yet Dialog leads.
    EXPECT_EQ(m->RegisteredNames(), (std::vector<std::string>{"Dialog", "Gameplay"}));
    EXPECT_EQ(m->GetLoadedScene(SceneID::Gameplay)->ID(), SceneID::Gameplay);
    // A screen whose name matches no identifier is still adopted and listed by name; its ID is
    // then END.
    EXPECT_EQ(m->VisiblePopups()[0]->ID(), SceneID::END);
    EXPECT_EQ(&m->VisibleScenes()[0]->GetTransform().Parent()->GetGameObject(),
              &m->SceneNode()->GetGameObject());
    // Adoption moves the screens out at once, but their engine scenes are gone only after a frame
    // has run.
    t.Frame();
    EXPECT_EQ(t.World().GetSceneByName("Gameplay"), nullptr);
    EXPECT_EQ(t.World().GetSceneByName("Dialog"), nullptr);
    for (auto* go : t.World().FindObjectsOfType<engine::Component>())
        EXPECT_NE(go->GetGameObject().Name(), "stray");
    // The shield moves to the scenes node's index once per adopted screen: the first move puts
    // it after the scenes node, the second back before it.
    EXPECT_EQ(shield->GetTransform().GetSiblingIndex(), 1);
    // Worked through: with the shield at 0 and the scenes node at 2, the first move leaves the
    // shield at 2 and the node at 1. The second puts the shield at 1 and pushes the node back to
    // 2.
    EXPECT_EQ(m->SceneNode()->GetSiblingIndex(), 2);
}

TEST_F(Manager, TakesOneActionPerFrameAndTheNextOnlyAfterCompletion) {
    Register<ProbeScene>("Gameplay", false, /*hold=*/true);
    SceneManager* m = CreateManager();
    // The data is wrapped as a std::string on purpose. A bare literal would be stored in the
    // std::any as const char*, and the any_cast<std::string> further down would throw.
    m->OpenScene(SceneID::Gameplay, std::string("first"), SceneOpenType::Additive);
    m->CloseScene();
    EXPECT_EQ(m->QueueLength(), 2u);
    EXPECT_EQ(m->CurrentAction(), nullptr) << "enqueueing starts nothing";
    t.Frame();  // takes the open, asks the engine
    EXPECT_EQ(m->CurrentAction()->Type, SceneManager::ActionType::OpenScene);
    t.Frame(3);  // loaded and attached; the in transition is held open
    EXPECT_EQ(m->VisibleSceneNames(), std::vector<std::string>{"Gameplay"});
    EXPECT_EQ(m->CurrentAction()->Type, SceneManager::ActionType::OpenScene);
    EXPECT_EQ(m->QueueLength(), 1u);
    ProbeScene* scene = Visible(m, 0);
    EXPECT_EQ(std::any_cast<std::string>(scene->lastData), "first");
    scene->FinishIn();
    // Completion happens inside FinishIn itself, without a frame. The waiting close is still
    // queued at this point because taking an action is left to the next frame.
    EXPECT_EQ(m->CurrentAction(), nullptr);
    EXPECT_EQ(m->QueueLength(), 1u) << "no second action in the frame of the completion";
    t.Frame();
    EXPECT_TRUE(m->VisibleSceneNames().empty());
}

TEST_F(Manager, BackKeyGoesToTheTopPopupElseTheTopScene) {
    Register<ProbeScene>("S1");
    Register<ProbeScene>("S2");
    Register<ProbePopup>("P1");
    t.World().LoadSceneNow("S1");
    t.World().LoadSceneNow("S2");
    t.World().LoadSceneNow("P1");
    SceneManager* m = CreateManager();
    t.Key(engine::KeyCode::Escape);
    EXPECT_EQ(g_events, std::vector<std::string>{"P1.Back"});
    m->ClosePopup();
    t.Frame(2);
    // Closing P1 has recorded its own out transition, which must not mix with the result of the
    // second key press.
    g_events.clear();
    t.Key(engine::KeyCode::Escape);
    EXPECT_EQ(g_events, std::vector<std::string>{"S2.Back"});
    EXPECT_EQ(m->QueueLength(), 0u) << "the back key enqueues nothing";
}

TEST_F(Manager, SingleOpenConsumesVisibleScenesWhenTheNewOneAttaches) {
    Register<ProbeScene>("A1");
    Register<ProbeScene>("A2", /*alive=*/true);
    Register<ProbeScene>("Gameplay");
    t.World().LoadSceneNow("A1");
    t.World().LoadSceneNow("A2");
    SceneManager* m = CreateManager();
    // Ref turns false once its object is destroyed, which a raw pointer could not show. That is
    // how the destroyed A1 is told from the parked A2 below.
    Ref<ProbeScene> a1 = Visible(m, 0), a2 = Visible(m, 1);
    m->OpenScene(SceneID::Gameplay, {}, SceneOpenType::Single);
    t.Frame();
    EXPECT_EQ(m->VisibleSceneNames(), (std::vector<std::string>{"A1", "A2"}))
        << "kept on screen while loading";
    t.Frame();
    ProbeScene* g = Visible(m, 0);
    EXPECT_EQ(m->VisibleSceneNames(), std::vector<std::string>{"Gameplay"});
    EXPECT_EQ(g->visibleAtInit, std::vector<std::string>{"Gameplay"})
        << "consumed before the new scene's Init";
    // A1 left the visible list in the previous frame; one more frame is run before checking that
    // the object itself is gone.
    t.Frame();
    EXPECT_FALSE(a1) << "not kept alive: destroyed";
    ASSERT_TRUE(a2) << "kept alive: parked";
    EXPECT_FALSE(a2->GetGameObject().ActiveSelf());
    EXPECT_EQ(a2->GetTransform().Parent(), m->PoolNode());
    // Parking keeps A2 registered although it is no longer visible, while the destroyed A1 has
    // dropped out.
    EXPECT_EQ(m->RegisteredNames(), (std::vector<std::string>{"A2", "Gameplay"}));

    // A Single open of the scene already open completes at once and changes nothing.
    m->OpenScene(SceneID::Gameplay, {}, SceneOpenType::Single);
    t.Frame();
    EXPECT_EQ(m->CurrentAction(), nullptr);
    EXPECT_EQ(Visible(m, 0), g);
}

TEST_F(Manager, ReloadPutsAFreshInstanceBackAtItsOldIndex) {
    Register<ProbeScene>("Gameplay");
    Register<ProbeScene>("Z");
    t.World().LoadSceneNow("Gameplay");
    t.World().LoadSceneNow("Z");
    SceneManager* m = CreateManager();
    Ref<ProbeScene> old = Visible(m, 0);
    m->ReloadScene(SceneID::Gameplay, 42);
    // The first frame takes the old instance away and the second attaches its replacement. In
    // between, the reload remains the current action, so nothing else can be taken from the queue.
    t.Frame();
    EXPECT_EQ(m->VisibleSceneNames(), std::vector<std::string>{"Z"});
    EXPECT_EQ(m->CurrentAction()->Type, SceneManager::ActionType::ReloadScene);
    t.Frame();
    EXPECT_FALSE(old);
    // The new instance goes back to index 0. Had it been appended like an ordinary open, the order
    // would be Z, Gameplay.
    EXPECT_EQ(m->VisibleSceneNames(), (std::vector<std::string>{"Gameplay", "Z"}));
    ProbeScene* fresh = Visible(m, 0);
    EXPECT_EQ(fresh->inits, 1);
    EXPECT_EQ(std::any_cast<int>(fresh->lastData), 42);
    EXPECT_EQ(m->CurrentAction(), nullptr);
}

TEST_F(Manager, KeptAliveReloadTakesTheDataAndCompletesAfterItsInTransition) {
    Register<ProbeScene>("Gameplay", /*alive=*/true, /*hold=*/true);
    t.World().LoadSceneNow("Gameplay");
    SceneManager* m = CreateManager();
    ProbeScene* scene = Visible(m, 0);
    m->ReloadScene(SceneID::Gameplay, 7);
    m->CloseScenes();
    t.Frame();
    // The same instance was adopted earlier, so a count of 1 shows two things: adoption ran no
    // Init, and the reload ran it once on the existing object.
    EXPECT_EQ(scene->inits, 1);
    EXPECT_EQ(std::any_cast<int>(scene->lastData), 7);
    EXPECT_EQ(m->CurrentAction()->Type, SceneManager::ActionType::ReloadScene);
    scene->FinishIn();
    t.Frame();
    EXPECT_TRUE(m->VisibleSceneNames().empty()) << "the queue moved on";
}

TEST_F(Manager, RequestsForAnIdentifierWithoutANameAreRefused) {
    SceneManager* m = CreateManager();
    // Captured after the manager is built, so the count of 3 covers just the requests below. Each
    // is turned down in the call itself, with one error and nothing queued; no frame is run here.
    engine::LogCapture log;
    m->OpenScene(SceneID::GameManager, {}, SceneOpenType::Additive);
    m->OpenPopup(SceneID::END, {});
    m->ReloadScene(static_cast<SceneID>(-1), {});
    EXPECT_EQ(m->QueueLength(), 0u);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 3);
}

TEST_F(Manager, PopupsStackAndCloseWithTheShieldUpThroughout) {
    Register<ProbePopup>("P1");
    // Registered as a popup under this name because OpenPopup needs an identifier that has a
    // loadable name. P1 has none, so it can get on screen only by adoption.
    Register<ProbePopup>("Gameplay");
    t.World().LoadSceneNow("P1");
    SceneManager* m = CreateManager();
    Ref<Popup> p1 = m->VisiblePopups()[0];
    // P1 was adopted rather than opened through the queue, and the fixture creates the shield
    // inactive, so the test raises it by hand to match a popup being on screen.
    shield->GetGameObject().SetActive(true);

    m->OpenPopup(SceneID::Gameplay, {});
    t.Frame();
    EXPECT_FALSE(p1->GetGameObject().ActiveSelf()) << "the popup below is hidden but stays listed";
    t.Frame();
    EXPECT_EQ(m->VisiblePopupNames(), (std::vector<std::string>{"P1", "Gameplay"}));
    EXPECT_EQ(m->CurrentAction(), nullptr);

    m->OpenPopup(SceneID::Gameplay, {});
    t.Frame();
    EXPECT_EQ(m->CurrentAction(), nullptr) << "already shown: completes at once";
    EXPECT_EQ(m->VisiblePopupNames().size(), 2u);

    g_events.clear();
    m->ClosePopup();
    t.Frame();
    EXPECT_EQ(g_events, (std::vector<std::string>{"Gameplay.Out", "P1.In"}));
    EXPECT_TRUE(p1->GetGameObject().ActiveSelf());
    EXPECT_EQ(m->VisiblePopupNames(), std::vector<std::string>{"P1"});
    EXPECT_TRUE(shield->GetGameObject().ActiveSelf());
    // The closed popup was not marked to stay alive, so it loses its registration too; opening it
    // again would need a load.
    EXPECT_EQ(m->RegisteredNames(), std::vector<std::string>{"P1"});

    m->ClosePopups();
    // Sixty frames leave time for the shield to fade, since its object stays active until the fade
    // is over.
    t.Frame(60);
    EXPECT_TRUE(m->VisiblePopupNames().empty());
    EXPECT_FALSE(shield->GetGameObject().ActiveSelf());
    EXPECT_FALSE(p1);
}

TEST_F(Manager, ClosePopupsConsumesTheLowerOnesWithoutTransitions) {
    Register<ProbePopup>("P1");
    Register<ProbePopup>("P2");
    Register<ProbePopup>("P3");
    for (auto n : {"P1", "P2", "P3"}) t.World().LoadSceneNow(n);
    SceneManager* m = CreateManager();
    m->ClosePopups();
    t.Frame();
    // Closing one at a time would bring each lower popup back first and record P3.Out, P2.In,
    // P2.Out, P1.In, P1.Out. A single entry shows that P2 and P1 went without being shown again.
    EXPECT_EQ(g_events, std::vector<std::string>{"P3.Out"});
    EXPECT_TRUE(m->VisiblePopupNames().empty());
    EXPECT_EQ(m->CurrentAction(), nullptr);
}

TEST_F(Manager, NothingToDoCompletesAtOnce) {
    SceneManager* m = CreateManager();
    m->ClosePopup();
    m->ClosePopups();
    m->CloseScene();
    m->CloseScene(SceneID::Gameplay);
    // One action is taken per frame, so four frames drain the four requests. An action that waited
    // for a load or a transition would still be current after its frame and fail the check.
    for (int i = 0; i < 4; ++i) {
        t.Frame();
        EXPECT_EQ(m->CurrentAction(), nullptr);
    }
    EXPECT_EQ(m->QueueLength(), 0u);
}

TEST_F(Manager, ReloadScenesReopensEachVisibleSceneInOrder) {
    Register<ProbeScene>("Gameplay");
    Register<ProbeScene>("S2");
    t.World().LoadSceneNow("Gameplay");
    t.World().LoadSceneNow("S2");
    SceneManager* m = CreateManager();
    m->ReloadScenes();
    // The reload closes both scenes in this frame and replaces itself with one queued open per
    // scene, which is why the length is 2 and not 0.
    t.Frame();
    EXPECT_TRUE(m->VisibleSceneNames().empty());
    EXPECT_EQ(m->QueueLength(), 2u);
    t.Frame(4);
    // S2 carries no loadable name, so only the battle scene comes back.
    EXPECT_EQ(m->VisibleSceneNames(), std::vector<std::string>{"Gameplay"});
    EXPECT_EQ(m->QueueLength(), 0u);
}

TEST_F(Manager, PreloadParksHiddenAndALaterOpenShowsWithoutALoad) {
    int builds = 0;
    // Registered by hand instead of through Register so that builds can be counted. The count is
    // still 1 after the later open, which proves that the parked instance was reused.
    t.World().RegisterScene("Gameplay", [&](engine::Scene&) {
        ++builds;
        GameObject::Create("root")->AddComponent<ProbeScene>()->aliveAfterClose = true;
    });
    SceneManager* m = CreateManager();
    m->PreloadScene(SceneID::Gameplay);
    // One frame asks the engine for the scene and the next receives it. The open further down
    // needs a single frame because there is nothing to load.
    t.Frame(2);
    ASSERT_NE(m->GetLoadedScene(SceneID::Gameplay), nullptr);
    EXPECT_FALSE(m->GetLoadedScene(SceneID::Gameplay)->GetGameObject().ActiveSelf());
    EXPECT_TRUE(m->VisibleSceneNames().empty());
    m->OpenScene(SceneID::Gameplay, 5, SceneOpenType::Additive);
    t.Frame();
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(m->VisibleSceneNames(), std::vector<std::string>{"Gameplay"});
    EXPECT_EQ(std::any_cast<int>(Visible(m, 0)->lastData), 5);
    EXPECT_EQ(m->CurrentAction(), nullptr) << "re-activated and attached within the same frame";
}

// Screens loaded from the engine: which root the manager takes, what it leaves to be unloaded,
// and what it does with a root of the wrong kind.
struct Loading : ::testing::Test {
    Loading() {
        t.World().RegisterScene("Boot", [](engine::Scene&) {});
        t.World().LoadSceneNow("Boot");
        // Built on an active object and with no popup shield assigned, unlike CreateManager, so
        // these tests run the manager without one.
        manager = GameObject::Create("SceneManager")->AddComponent<SceneManager>();
    }
    TestWorld t;
    SceneManager* manager = nullptr;
};

TEST_F(Loading, TheScreenUnderAnInnerNodeIsTakenOutAndTheRestOfItsSceneGoes) {
    t.World().RegisterScene("Gameplay", [](engine::Scene&) {
        GameObject* holder = GameObject::Create("holder");
        GameObject* inner = GameObject::Create("inner", &holder->GetTransform());
        // The screen sits one level below its root, so looking at the roots alone would miss it.
        // Only this node moves to the manager; holder is left behind with stray.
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
    // popupRoot and builds are captured by reference, so one registration serves both cases: the
    // loop flips the flag before each request and the builder reads it at load time.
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
        // The count goes from 0 to 1 and then from 1 to 2. If the refused root had stayed
        // registered, the second request would have found it and built nothing.
        EXPECT_EQ(builds, before + 1);
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
        EXPECT_TRUE(manager->VisibleSceneNames().empty());
        EXPECT_TRUE(manager->VisiblePopupNames().empty());
        // The first two frames load and refuse the root; this third one takes the close that was
        // waiting, which has nothing to do and completes at once.
        t.Frame();
        EXPECT_EQ(manager->CurrentAction(), nullptr);
        EXPECT_EQ(manager->QueueLength(), 0u) << "the close behind it was taken";
        EXPECT_EQ(manager->GetLoadedScene(SceneID::Gameplay), nullptr);
        manager->ClosePopups();  // the popup shield's fade, if any, is not this test's business
        t.Frame(2);
    }
}

}  // namespace

// A scene whose builder throws never loads: the action waiting for it gives the queue back, so
// the next request is served, and a popup over nothing takes its shield down again.
TEST_F(Manager, AScreenWhoseBuilderThrowsGivesTheQueueBackAndTakesTheShieldDown) {
    engine::LogCapture log;
    t.World().RegisterScene("Settings", [](engine::Scene&) { throw std::runtime_error("broken"); });
    Register<ProbeScene>("Gameplay");
    SceneManager* m = CreateManager();

    // Queued ahead of a scene that does load, so Gameplay can appear only if the failed popup has
    // released the queue.
    m->OpenPopup(SceneID::Settings, {});
    m->OpenScene(SceneID::Gameplay, {}, SceneOpenType::Additive);
    t.Frame(3);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "Settings"), 1);
    EXPECT_TRUE(m->VisiblePopupNames().empty());
    t.Frame(60);
    EXPECT_FALSE(shield->GetGameObject().ActiveSelf()) << "the shield would block every press";
    EXPECT_EQ(m->VisibleSceneNames(), std::vector<std::string>{"Gameplay"});
    EXPECT_EQ(m->CurrentAction(), nullptr);
    EXPECT_EQ(m->QueueLength(), 0u);

    m->OpenPopup(SceneID::Settings, {});  // asked again, it fails again, quietly
    t.Frame(60);
    EXPECT_EQ(m->CurrentAction(), nullptr);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "Settings"), 1);
}

// The popup shown already comes back when the one meant to cover it cannot be built.
TEST_F(Manager, APopupThatCannotBeBuiltBringsTheOneBelowBack) {
    engine::LogCapture log;
    t.World().RegisterScene("Settings", [](engine::Scene&) { throw std::runtime_error("broken"); });
    Register<ProbePopup>("P1");
    t.World().LoadSceneNow("P1");
    SceneManager* m = CreateManager();
    shield->GetGameObject().SetActive(true);

    m->OpenPopup(SceneID::Settings, {});
    // Opening hides P1 before the new popup has arrived, so the failure has to show it again. The
    // shield must stay up this time because a popup is still on screen.
    t.Frame(60);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "Settings"), 1);
    EXPECT_EQ(m->VisiblePopupNames(), std::vector<std::string>{"P1"});
    EXPECT_TRUE(m->VisiblePopups()[0]->GetGameObject().ActiveSelf());
    EXPECT_TRUE(shield->GetGameObject().ActiveSelf());
    EXPECT_EQ(m->CurrentAction(), nullptr);
}

// A popup the game was built without gives up at once, the way one whose builder throws does:
// the popup it was to cover comes back, and over nothing the shield comes down again.
TEST_F(Manager, APopupNotInTheBuildBringsTheOneBelowBackOrTakesTheShieldDown) {
    engine::LogCapture log;
    Register<ProbePopup>("P1");
    t.World().LoadSceneNow("P1");
    SceneManager* m = CreateManager();
    Ref<Popup> p1 = m->VisiblePopups()[0];
    shield->GetGameObject().SetActive(true);

    g_events.clear();
    m->OpenPopup(SceneID::Settings, {});  // no scene of that name in this build
    t.Frame(60);
    // The out entry shows that P1 had really begun to leave before the open gave up, so its return
    // is a full in transition and not merely a list left untouched.
    EXPECT_EQ(g_events, (std::vector<std::string>{"P1.Out", "P1.In"}));
    EXPECT_EQ(m->VisiblePopupNames(), std::vector<std::string>{"P1"});
    EXPECT_TRUE(p1->GetGameObject().ActiveSelf());
    EXPECT_TRUE(shield->GetGameObject().ActiveSelf());
    EXPECT_EQ(m->CurrentAction(), nullptr);

    // Empties the stack for the second half: the same request now has no popup to bring back, so
    // giving up must lower the shield instead.
    m->ClosePopups();
    t.Frame(60);
    m->OpenPopup(SceneID::Settings, {});
    t.Frame(60);
    EXPECT_TRUE(m->VisiblePopupNames().empty());
    EXPECT_FALSE(shield->GetGameObject().ActiveSelf()) << "the shield would block every press";
    EXPECT_EQ(m->CurrentAction(), nullptr);
}
