// The engine's world: the objects' lifecycle and their deferred destruction, systems, scenes,
// clocks, input, transforms and copies of objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/render/MeshRenderer.h"
#include "tests/support/TestWorld.h"

using namespace engine;
using Kelvarro::Testing::TestWorld;

namespace {

// Shared log of component callbacks, in the order they ran. It is global, so it outlives each
// test's world, and the teardown of one world can still add entries. A test that reads it must
// start from a cleared log: the Lifecycle fixture does this in SetUp, a plain TEST has to do it by
// hand.
std::vector<std::string> g_calls;

// Writes one entry per callback, the tag and the step's name, so comparing the whole list checks
// order, count and absence at once. A test with several probes gives each its own tag to tell them
// apart.
struct Probe : Component {
    std::string tag;
    explicit Probe(std::string t = "p") : tag(std::move(t)) {}
    void Awake() override { g_calls.push_back(tag + ".Awake"); }
    void OnEnable() override { g_calls.push_back(tag + ".OnEnable"); }
    void Start() override { g_calls.push_back(tag + ".Start"); }
    void Update() override { g_calls.push_back(tag + ".Update"); }
    void LateUpdate() override { g_calls.push_back(tag + ".LateUpdate"); }
    void OnDisable() override { g_calls.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { g_calls.push_back(tag + ".OnDestroy"); }
    void OnApplicationQuit() override { g_calls.push_back(tag + ".Quit"); }
    // One callback serves both directions: true is logged as "a.Pause", false as "a.Resume".
    void OnApplicationPause(bool p) override {
        g_calls.push_back(tag + (p ? ".Pause" : ".Resume"));
    }
};

// Each test gets a new fixture and with it a new world. SetUp runs after the members are built, so
// the clear also drops anything logged while the world was being made.
struct Lifecycle : ::testing::Test {
    void SetUp() override { g_calls.clear(); }
    TestWorld t;
};

// Follows one component from creation to destruction, and shows which steps run inside the call
// itself and which wait for a frame.
TEST_F(Lifecycle, StepsRunInOrderAndDestroyWaitsForTheFrameEnd) {
    GameObject* go = GameObject::Create("a");
    go->AddComponent<Probe>("a");
    // On an active object AddComponent runs Awake and OnEnable before it returns; Start is left to
    // the next frame.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    t.Frame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update",
                                                 "a.LateUpdate"}));

    g_calls.clear();
    // The raw pointer dangles once the frame has freed the object, so the check afterwards goes
    // through a handle, which then tests false.
    Ref<GameObject> ref = go;
    Destroy(go);
    EXPECT_TRUE(ref) << "destruction is deferred";
    t.Frame();
    EXPECT_FALSE(ref);
    // No Update or LateUpdate here: a component whose object awaits destruction is not stepped in
    // its last frame.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.OnDisable", "a.OnDestroy"}));
}

// Two orders are told apart here: activation walks the hierarchy from the parent down, while the
// frame steps components by their creation.
TEST_F(Lifecycle, InactiveObjectsWakeWhenActivatedAndComponentsStepInCreationOrder) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", &parent->GetTransform());
    // Switched off before any component is added, so neither probe can wake in AddComponent. The
    // child keeps its own active flag and is inactive only through its parent.
    parent->SetActive(false);
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());
    // The child's probe is made before the parent's on purpose of the order check: creation order
    // is c, p while hierarchy order is p, c.
    child->AddComponent<Probe>("c");
    parent->AddComponent<Probe>("p");
    t.Frame();
    EXPECT_TRUE(g_calls.empty());
    parent->SetActive(true);
    // Waking happens inside SetActive, object by object: the parent's probe gets both Awake and
    // OnEnable before the child's gets either.
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable"}));
    g_calls.clear();
    t.Frame();
    // Started in creation order: the child's component was created first.
    EXPECT_EQ(g_calls[0], "c.Start");
    // Both Starts come before the first Update, so a component may rely in Update on the others of
    // its batch having started.
    EXPECT_EQ(g_calls[1], "p.Start");
    EXPECT_EQ(g_calls[2], "c.Update");
    g_calls.clear();
    parent->SetActive(false);
    // Disabling goes parent first as well, and at once, without waiting for a frame.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.OnDisable", "c.OnDisable"}));
}

TEST_F(Lifecycle, DisabledComponentStartsWhenFirstEnabled) {
    GameObject* go = GameObject::Create("a");
    auto* p = go->AddComponent<Probe>("a");
    // Awake and OnEnable have already run inside AddComponent, so disabling now logs an OnDisable,
    // but the frame that follows gives no Start.
    p->SetEnabled(false);
    t.Frame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.OnDisable"}));
    g_calls.clear();
    p->SetEnabled(true);
    t.Frame();
    // Enabling again repeats OnEnable but not Awake, and the Start held back so far comes in the
    // next frame, ahead of the first Update.
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
}

// The frame walks only the components that step; one that starts late (enabled after others
// were made and started) still steps in its place by creation order, and one whose destruction
// was asked for steps no more, though it lives until the frame ends.
TEST_F(Lifecycle, AComponentThatStartsLateStillStepsInCreationOrder) {
    GameObject* go = GameObject::Create("a");
    auto* first = go->AddComponent<Probe>("first");
    // Disabled before its first frame, so it is still unstarted when the second and third probes
    // start and begin to step.
    first->SetEnabled(false);
    go->AddComponent<Component>();  // nothing to step
    go->AddComponent<Probe>("second");
    auto* third = go->AddComponent<Probe>("third");
    t.Frame();
    first->SetEnabled(true);
    t.Frame();
    // The frame just run held the late Start. The log is cleared so that the next one shows a
    // plain frame with all three stepping.
    g_calls.clear();
    t.Frame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first.Update", "second.Update", "third.Update",
                                                 "first.LateUpdate", "second.LateUpdate",
                                                 "third.LateUpdate"}));
    g_calls.clear();
    // Asked for before the frame: the third probe gets neither Update nor LateUpdate, and its
    // OnDisable and OnDestroy come after the LateUpdates of the others.
    Destroy(third);
    t.Frame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first.Update", "second.Update",
                                                 "first.LateUpdate", "second.LateUpdate",
                                                 "third.OnDisable", "third.OnDestroy"}));
}

// A child can be reached by two destruction requests, its own and its parent's, and must still be
// torn down only once.
TEST_F(Lifecycle, DestroyingAParentTakesItsChildrenAndRefsOfComponentsDie) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", &parent->GetTransform());
    Ref<Probe> probe = child->AddComponent<Probe>("c");
    Destroy(child);  // asked twice, through the child and its parent
    Destroy(parent);
    t.Frame();
    EXPECT_FALSE(probe);
    // Exactly one: a second OnDestroy would mean that the two requests were carried out
    // separately.
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "c.OnDestroy"), 1);
}

TEST_F(Lifecycle, QuitAndPauseReachActiveComponents) {
    GameObject::Create("a")->AddComponent<Probe>("a");
    GameObject* off = GameObject::Create("b");
    off->AddComponent<Probe>("b");
    off->SetActive(false);
    // Drops the wake-up entries of both probes and the OnDisable of the second, leaving only what
    // the notifications add.
    g_calls.clear();
    t.World().NotifyPause(true);
    t.World().NotifyQuit();
    // Both notifications are delivered inside the call, with no frame between. The probe on the
    // inactive object hears neither.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Pause", "a.Quit"}));
}

// Deferred destruction follows the hierarchy as it stands when the frame ends: what was moved
// out from under a destroyed object lives on, what was put under it goes with it.
struct Steps : Component {
    int updates = 0;
    // Optional flag to raise in OnDestroy. The component does not own it, and OnDestroy may run as
    // late as the world's own teardown, so the flag has to outlive the world.
    bool* destroyed = nullptr;
    Steps() = default;
    explicit Steps(bool* flag) : destroyed(flag) {}
    void Update() override { ++updates; }
    void OnDestroy() override {
        if (destroyed) *destroyed = true;
    }
};

struct DeferredDestruction : ::testing::Test {
    // Outlives the world: what is still alive at the end is destroyed with it, and says so here.
    bool destroyed = false;
    TestWorld t;
    // Members are initialised in the order they are declared, so the world in t is there before
    // this object is created in it.
    GameObject* parent = GameObject::Create("parent");
};

// Being under a destroyed parent dooms a child only while it stays there; moving it out before the
// frame ends takes the doom off its whole subtree.
TEST_F(DeferredDestruction, AChildMovedOutBeforeTheFrameEndsSurvivesAndKeepsRunning) {
    GameObject* child = GameObject::Create("child", &parent->GetTransform());
    GameObject* grandchild = GameObject::Create("grandchild", &child->GetTransform());
    auto* steps = child->AddComponent<Steps>(&destroyed);
    auto* deep = grandchild->AddComponent<Steps>();
    // One frame before the request, so both counters stand at 1 and the components are known to be
    // running.
    t.Frame();
    Ref<GameObject> parentRef = parent, childRef = child;
    Destroy(parent);
    child->GetTransform().SetParent(nullptr, false);
    // The pending state changes as soon as the parent does, without a frame, and the grandchild
    // follows although it was not moved itself.
    EXPECT_FALSE(child->IsDestroyPending());
    EXPECT_FALSE(grandchild->IsDestroyPending());
    t.Frame(3);
    EXPECT_FALSE(parentRef);
    ASSERT_TRUE(childRef);
    EXPECT_FALSE(destroyed);
    // One update before the move and three after it make 4: no frame was missed, not even the one
    // that destroyed the old parent.
    EXPECT_EQ(steps->updates, 4);
    EXPECT_EQ(deep->updates, 4);
    EXPECT_EQ(child->GetComponent<Steps>(), steps);
    EXPECT_EQ(t.World().FindObjectOfType<Steps>(), steps);
}

// A request made for an object or a component itself stays with it, unlike the doom that merely
// comes from a parent.
TEST_F(DeferredDestruction, WhatWasDestroyedItselfStaysDestroyedWhenMovedOut) {
    GameObject* child = GameObject::Create("child", &parent->GetTransform());
    GameObject* kept = GameObject::Create("kept", &child->GetTransform());
    GameObject* doomed = GameObject::Create("doomed", &child->GetTransform());
    auto* component = kept->AddComponent<Steps>();
    kept->AddComponent<Steps>();
    Ref<GameObject> childRef = child, keptRef = kept, doomedRef = doomed;
    Ref<Steps> componentRef = component;
    // The parent goes first, so the two requests below reach things that are already pending
    // through it. They must still be recorded, or moving the child out would save them too.
    Destroy(parent);
    Destroy(doomed);     // asked for while already going with its parent
    Destroy(component);  // likewise
    child->GetTransform().SetParent(nullptr, false);
    t.Frame();
    EXPECT_TRUE(childRef);
    EXPECT_TRUE(keptRef);
    EXPECT_FALSE(doomedRef);
    EXPECT_FALSE(componentRef);
    // Two Steps were added and one was destroyed by itself; its sibling on the same object stays.
    EXPECT_EQ(kept->GetComponents<Steps>().size(), 1u);
}

TEST_F(DeferredDestruction, WhatIsPutUnderADestroyedObjectGoesWithIt) {
    bool movedDestroyed = false, createdDestroyed = false;
    GameObject* moved = GameObject::Create("moved");
    moved->AddComponent<Steps>(&movedDestroyed);
    // Lets the component on the object start before the move, so what goes with the parent is a
    // running component and not just a new one.
    t.Frame();
    Ref<GameObject> movedRef = moved;
    Destroy(parent);
    // The request for the parent is older than this move, which shows that the set of doomed
    // objects is not fixed when Destroy is called.
    moved->GetTransform().SetParent(&parent->GetTransform(), false);
    GameObject* created = GameObject::Create("created", &parent->GetTransform());
    created->AddComponent<Steps>(&createdDestroyed);
    Ref<GameObject> createdRef = created;
    Ref<Steps> added = parent->AddComponent<Steps>();
    t.Frame(3);  // nothing steps a component that is gone
    EXPECT_FALSE(movedRef);
    EXPECT_FALSE(createdRef);
    EXPECT_FALSE(added);
    EXPECT_TRUE(movedDestroyed) << "a component that woke is told it goes";
    // The moved, the created and the added component are all gone, so a search over the world
    // finds none.
    EXPECT_EQ(t.World().FindObjectOfType<Steps>(), nullptr);
}

// A system is called at the stages it names and no others; one that names none of its own
// takes part in every stage, as before systems could say.
TEST(Systems, AreCalledOnlyAtTheStagesTheyTakePartIn) {
    // Takes part only in the stages of the mask it is given, and notes what it is called for.
    // Fixed steps arrive through a callback of their own, so they are counted apart from the
    // stages seen.
    struct Recorder : System {
        unsigned stages;
        std::vector<Stage> seen;
        int fixedSteps = 0;
        explicit Recorder(unsigned s) : stages(s) {}
        unsigned Stages() const override { return stages; }
        void OnStage(Stage stage, World&) override { seen.push_back(stage); }
        void OnFixedStep(World&, float) override { ++fixedSteps; }
    };
    // Leaves Stages() as it is inherited, to test the default.
    struct Everything : System {
        int calls = 0, fixedSteps = 0;
        void OnStage(Stage, World&) override { ++calls; }
        void OnFixedStep(World&, float) override { ++fixedSteps; }
    };
    TestWorld t;
    auto tweens = std::make_unique<Recorder>(StageBit(Stage::Tweens));
    auto physics = std::make_unique<Recorder>(StageBit(Stage::FixedStep));
    // The pointers are taken before the moves below, which leave the unique_ptrs empty; the world
    // owns the systems from then on.
    Recorder* tweensSeen = tweens.get();
    Recorder* physicsSeen = physics.get();
    t.World().AddSystem(std::move(tweens), typeid(Recorder));
    // Both systems are Recorders, so the second is registered under a different type, one that no
    // system here has.
    t.World().AddSystem(std::move(physics), typeid(int));
    // Nothing has added this system: GetSystem makes it on the first request.
    Everything& everything = t.World().GetSystem<Everything>();
    // Each frame of 0.02 s holds one fixed step, so three frames give three.
    t.Frame(3, 0.02);
    EXPECT_EQ(tweensSeen->seen, std::vector<Stage>(3, Stage::Tweens));
    EXPECT_EQ(tweensSeen->fixedSteps, 0);
    // A fixed step reaches a system through OnFixedStep alone, never through OnStage.
    EXPECT_TRUE(physicsSeen->seen.empty());
    EXPECT_EQ(physicsSeen->fixedSteps, 3);
    EXPECT_EQ(everything.calls, 3 * 6);  // the six stages after the fixed steps
    EXPECT_EQ(everything.fixedSteps, 3);
}

TEST(Scenes, LoadCompletesOnTheNextFrameAndUnloadDestroysRemainingRoots) {
    TestWorld t;
    World& w = t.World();
    GameObject* survivor = GameObject::Create("holder");  // the first scene, which stays
    int built = 0;
    w.RegisterScene("Level", [&](Scene&) {
        ++built;
        GameObject::Create("keep");
        GameObject::Create("other");
    });
    std::vector<std::string> loaded;
    w.AddSceneLoadedHandler([&](Scene& s, LoadSceneMode) { loaded.push_back(s.Name()); });
    // The call only accepts the request. The builder has not run when it returns, hence the zero
    // below; it runs in the next frame.
    EXPECT_TRUE(w.LoadSceneAsync("Level"));
    EXPECT_EQ(built, 0);
    t.Frame();
    ASSERT_EQ(loaded, std::vector<std::string>{"Level"});
    Scene* level = w.GetSceneByName("Level");
    ASSERT_NE(level, nullptr);
    // An ASSERT, since the lines below index both roots and would read past the end if one were
    // missing. The roots are listed in creation order.
    ASSERT_EQ(level->RootCount(), 2);

    GameObject* keep = level->GetRootGameObjects()[0];
    Ref<GameObject> other = level->GetRootGameObjects()[1];
    // Putting the object under a parent in another scene takes it out of this one: it is no longer
    // a root here, and the unload passes it by.
    keep->GetTransform().SetParent(&survivor->GetTransform(), false);
    w.UnloadSceneAsync(level);
    t.Frame();
    EXPECT_EQ(w.GetSceneByName("Level"), nullptr);
    EXPECT_FALSE(other);
    EXPECT_EQ(survivor->GetTransform().GetChild(0), &keep->GetTransform());

    LogCapture log;
    // An unregistered name is refused at once, with one error that names it, and nothing is
    // queued.
    EXPECT_FALSE(w.LoadSceneAsync("Nowhere"));
    EXPECT_EQ(log.Count(LogLevel::Error, "Nowhere"), 1);
}

TEST(Scenes, SurvivorsOutliveUnloadsAndFindSkipsInactiveObjects) {
    TestWorld t;
    World& w = t.World();
    w.RegisterScene("Level", [](Scene&) {
        GameObject* go = GameObject::Create("persist");
        go->AddComponent<Probe>("x");
        // Moves the object to the scene that unloads leave alone, while the one created next stays
        // in the level.
        DontDestroyOnLoad(go);
        GameObject::Create("hidden")->AddComponent<Probe>("h");
    });
    Scene* level = w.LoadSceneNow("Level");
    EXPECT_EQ(w.FindObjectOfType<Probe>()->tag, "x");
    // Both probes are still active here and are listed in creation order, so index 1 is the hidden
    // one.
    Ref<Probe> hidden = w.FindObjectsOfType<Probe>()[1];
    hidden->GetGameObject().SetActive(false);
    w.UnloadSceneAsync(level);
    t.Frame();
    ASSERT_NE(w.FindObjectOfType<Probe>(), nullptr);
    EXPECT_EQ(w.FindObjectOfType<Probe>()->GetGameObject().GetScene(), &w.DontDestroyOnLoadScene());
    // Being inactive hides an object from the search but does not spare it from the unload.
    EXPECT_FALSE(hidden);
}

TEST(Clocks, GameTimeScalesRealTimeDoesNotAndFramesAreCounted) {
    TestWorld t;
    t.Frame(3, 0.02);
    // Three frames of 0.02 s give 0.06. At half speed the next two add 0.01 each, for 0.08 of game
    // time, while real time counts them in full and reaches 0.10.
    EXPECT_NEAR(Time::GetTime(), 0.06, 1e-6);
    Time::SetTimeScale(0.5f);
    t.Frame(2, 0.02);
    EXPECT_NEAR(Time::DeltaTime(), 0.01f, 1e-6);
    EXPECT_NEAR(Time::GetTime(), 0.08, 1e-6);
    EXPECT_NEAR(Time::RealtimeSinceStartup(), 0.10f, 1e-6);
    // The smoothed value is still on its way from the old 0.02 to the new 0.01, so it lies
    // strictly between them.
    EXPECT_GT(Time::SmoothDeltaTime(), 0.01f);
    EXPECT_LT(Time::SmoothDeltaTime(), 0.02f);
    EXPECT_EQ(Time::FrameCount(), 5);
}

TEST(Clocks, SmoothedFrameTimeFollowsAChangeGradually) {
    TestWorld t;
    t.Frame(10, 0.02);
    // Ten equal frames leave the smoothed value at exactly their length; the single long frame
    // below then pulls it only part of the way to 0.1.
    EXPECT_FLOAT_EQ(Time::SmoothDeltaTime(), 0.02f);
    t.Frame(1, 0.1);
    EXPECT_GT(Time::SmoothDeltaTime(), 0.02f);
    EXPECT_LT(Time::SmoothDeltaTime(), 0.1f);
}

struct FixedCounter : Component {
    int fixed = 0;
    float seen = 0;
    void FixedUpdate() override {
        ++fixed;
        // Read inside the fixed step, because DeltaTime answers differently there than in an
        // ordinary update.
        seen = Time::DeltaTime();
    }
};

TEST(Clocks, FixedStepsFollowGameTime) {
    TestWorld t;
    auto* c = GameObject::Create("f")->AddComponent<FixedCounter>();
    // A frame of no length starts the component without adding time, so the count below begins
    // from zero.
    t.Frame(1, 0.0);  // start
    t.Frame(10, 0.01);
    // Ten frames of 0.01 s make 0.10 s of game time, which holds five steps of 0.02: a step in
    // every second frame on average.
    EXPECT_EQ(c->fixed, 5);
    // Within a fixed step DeltaTime is the step's 0.02 and not the frame's 0.01.
    EXPECT_FLOAT_EQ(c->seen, 0.02f);
}

TEST(InputState, PressMoveReleaseAndKeysLastOneFrame) {
    TestWorld t;
    t.PointerDown(10, 20);
    t.Frame();
    // One pointer press shows up both as mouse button 0 and as a touch.
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    t.PointerMove(30, 40);
    t.Frame();
    // The down edge lasts a single frame, even though the pointer has not been released.
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::MousePosition(), Vector3(30, 40, 0));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    t.PointerUp(30, 40);
    t.Frame();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    // The touch stays listed through the frame of its release, so a reader can see it end; the
    // count falls to 0 one frame later.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    t.Frame();
    EXPECT_EQ(Input::TouchCount(), 0);

    // No Frame call is needed before the check: the press can be read as soon as this returns, and
    // the next frame already shows the release.
    t.Key(KeyCode::Escape);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    t.Frame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
}

TEST(Transforms, ReparentingKeepsWorldOrLocalPlacement) {
    TestWorld t;
    GameObject* a = GameObject::Create("a");
    a->GetTransform().SetLocalPosition({10, 0, 0});
    a->GetTransform().SetLocalScale({2, 2, 2});
    GameObject* b = GameObject::Create("b");
    b->GetTransform().SetLocalPosition({12, 0, 0});
    // With true the world place is kept and the local one is worked out anew: (12 - 10) / 2 = 1
    // under a parent at 10 with scale 2.
    b->GetTransform().SetParent(&a->GetTransform(), true);
    EXPECT_NEAR(b->GetTransform().LocalPosition().x, 1.0f, 1e-5);
    EXPECT_NEAR(b->GetTransform().Position().x, 12.0f, 1e-5);
    GameObject* c = GameObject::Create("c");
    c->GetTransform().SetLocalPosition({1, 0, 0});
    // With false the local place is kept and the world one follows from the parent: 10 + 1 * 2 =
    // 12.
    c->GetTransform().SetParent(&a->GetTransform(), false);
    EXPECT_NEAR(c->GetTransform().Position().x, 12.0f, 1e-5);
    EXPECT_EQ(c->GetTransform().GetSiblingIndex(), 1);
    c->GetTransform().SetSiblingIndex(0);
    EXPECT_EQ(a->GetTransform().GetChild(0), &c->GetTransform());
    EXPECT_EQ(a->GetTransform().Find("b"), &b->GetTransform());

    a->GetTransform().SetLocalEulerAngles({0, 0, 90});
    Vector3 p = c->GetTransform().Position();
    // The child's local (1, 0, 0) is scaled to (2, 0, 0), turned a quarter about z to (0, 2, 0)
    // and moved by the parent's 10, giving (10, 2, 0).
    EXPECT_NEAR(p.x, 10.0f, 1e-4);
    EXPECT_NEAR(p.y, 2.0f, 1e-4);
    Vector3 e = a->GetTransform().LocalEulerAngles();
    EXPECT_NEAR(e.z, 90.0f, 1e-3);
}

// Copies of templates: where a copy lands, with and without a parent.
void ExpectNear(Vector3 a, Vector3 b) {
    // Rotations leave small rounding errors, so each axis is compared with a tolerance.
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(Instantiate, ACopyStandsWhereTheOriginalDoesOrKeepsItsLocalPlaceUnderAParent) {
    TestWorld t;
    GameObject* holder = GameObject::Create("holder");
    holder->GetTransform().SetLocalPosition({10, 0, 0});
    holder->GetTransform().SetLocalRotation(Quaternion::Euler(0, 0, 90));
    GameObject* original = GameObject::Create("original", &holder->GetTransform());
    original->GetTransform().SetLocalPosition({1, 2, 0});
    original->GetTransform().SetLocalScale({2, 2, 2});
    original->AddComponent<MeshRenderer>();
    // The local (1, 2, 0) turned by 90 degrees is (-2, 1, 0), and with the holder's 10 it comes to
    // (8, 1, 0).
    const Vector3 worldAt = original->GetTransform().Position();

    // Without a parent the copy takes over the original's world position and rotation, so the 90
    // degrees that came from the holder become its own.
    GameObject* loose = Instantiate(*original);
    EXPECT_EQ(loose->GetTransform().Parent(), nullptr);
    ExpectNear(loose->GetTransform().Position(), worldAt);
    ExpectNear(loose->GetTransform().Rotation().EulerAngles(), {0, 0, 90});
    EXPECT_EQ(loose->GetTransform().LocalScale(), (Vector3{2, 2, 2}));
    EXPECT_EQ(loose->Name(), "original(Clone)");

    GameObject* other = GameObject::Create("other");
    other->GetTransform().SetLocalPosition({-5, 0, 0});
    GameObject* placed = Instantiate(*original, &other->GetTransform());
    EXPECT_EQ(placed->GetTransform().LocalPosition(), (Vector3{1, 2, 0}));
    // The local (1, 2, 0) is kept as it was, and under a parent at -5 that is (-4, 2, 0): the
    // original's world place plays no part.
    ExpectNear(placed->GetTransform().Position(), {-4, 2, 0});
}

}  // namespace

// What an OnDestroy makes while the sweep takes its scene apart waits outside the scene and is
// adopted once the sweep is done: by the scene that is active then, or by the survivors' scene
// when it asked to be kept.
struct MakesOnDestroy : Component {
    bool keep = false;
    explicit MakesOnDestroy(bool k) : keep(k) {}
    void OnDestroy() override {
        GameObject* made = GameObject::Create(keep ? "kept" : "made");
        made->AddComponent<Probe>(made->Name());
        if (keep) DontDestroyOnLoad(made);
        GameObject* dropped = GameObject::Create("dropped");
        dropped->AddComponent<Probe>("dropped");
        // Made and destroyed within the same OnDestroy: it wakes at once, as any new component on
        // an active object does, and goes in the same sweep without ever starting.
        Destroy(dropped);
    }
};

TEST(Scenes, AnObjectMadeByAnOnDestroyWhileItsSceneUnloadsLivesOnInAnotherScene) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "made");
        // Not a Lifecycle test, so the log is cleared here. The world of the first pass is torn
        // down at the end of the loop body and may leave entries behind.
        g_calls.clear();
        TestWorld t;
        World& w = t.World();
        w.RegisterScene("Level", [keep](Scene&) {
            GameObject::Create("maker")->AddComponent<MakesOnDestroy>(keep);
        });
        Scene* level = w.LoadSceneNow("Level");
        // The level is the active scene before its unload, so a new object would normally land in
        // the very scene being taken apart.
        ASSERT_EQ(w.ActiveScene(), level);
        t.Frame();
        w.UnloadSceneAsync(level);
        t.Frame();  // the sweep: the maker's OnDestroy makes two objects and destroys one
        t.Frame();  // the one left starts
        std::string tag = keep ? "kept" : "made";
        EXPECT_EQ(g_calls, (std::vector<std::string>{
                               tag + ".Awake", tag + ".OnEnable", "dropped.Awake",
                               "dropped.OnEnable", "dropped.OnDisable", "dropped.OnDestroy",
                               tag + ".Start", tag + ".Update", tag + ".LateUpdate"}));
        EXPECT_EQ(w.GetSceneByName("Level"), nullptr);
        auto probes = w.FindObjectsOfType<Probe>();
        ASSERT_EQ(probes.size(), 1u);
        Scene* home = probes[0]->GetGameObject().GetScene();
        if (keep)
            EXPECT_EQ(home, &w.DontDestroyOnLoadScene());
        else
            EXPECT_EQ(home, w.ActiveScene());
        // The survivor is the only root of its new scene; the dropped object has left nothing
        // there.
        EXPECT_EQ(home->RootCount(), 1);
    }
}

// The frame's lists name components by checked id: one freed while listed is skipped, and a
// newer component given its slot is not taken for it (it steps once, after its Start).
TEST_F(Lifecycle, TheFrameListsSkipADestroyedComponentAndDoNotMistakeItsSlotsNextOwner) {
    GameObject* go = GameObject::Create("a");
    go->AddComponent<Probe>("a");
    Probe* b = go->AddComponent<Probe>("b");
    go->AddComponent<Probe>("c");
    // Puts all three probes into the frame's lists, so that b's id is in them when b is freed.
    t.Frame();
    Destroy(b);
    t.Frame();  // b goes at this frame's end; the lists still name it
    g_calls.clear();
    go->AddComponent<Probe>("d");  // takes b's slot
    t.Frame();
    // The new probe steps after c although it sits in b's slot, since order goes by creation. Were
    // b's old id taken for it, it would also step between a and c.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"d.Awake", "d.OnEnable", "d.Start", "a.Update",
                                                 "c.Update", "d.Update", "a.LateUpdate",
                                                 "c.LateUpdate", "d.LateUpdate"}));
}

// A handle names one object: not the newer object its slot goes to once it is freed, nor the
// object another world keeps in a slot of the same number.
TEST_F(Lifecycle, AHandleResolvesOnlyToItsOwnObjectInItsOwnWorld) {
    GameObject* first = GameObject::Create("first");
    Ref<GameObject> firstRef = first;
    Ref<Probe> probeRef = first->AddComponent<Probe>("p");
    Destroy(first);
    t.Frame();
    GameObject* next = GameObject::Create("next");  // takes a freed slot
    next->AddComponent<Probe>("q");
    // The checks below mean something only if a slot was really reused, so the test stops here if
    // none was. With the index the same, it takes the rest of the id to tell old from new.
    ASSERT_TRUE(next->Id().index == firstRef.Id().index || next->Id().index == probeRef.Id().index);
    EXPECT_FALSE(firstRef);
    EXPECT_FALSE(probeRef);
    EXPECT_EQ(probeRef.Get(), nullptr);

    Ref<GameObject> nextRef = next;
    {
        World other;  // current while it lives; its first slots have the same numbers
        GameObject* stranger = GameObject::Create("stranger");
        stranger->AddComponent<Probe>("s");
        EXPECT_EQ(stranger->Id().index, 0u);
        EXPECT_FALSE(nextRef) << "a handle is looked up in the current world";
        // Neither the dead handle nor the one that is valid in the outer world may yield the
        // object that sits at the same index here.
        for (Ref<GameObject> ref : {firstRef, nextRef}) EXPECT_NE(ref.Get(), stranger);
    }
    // The inner world has ended and the outer one is current again, so the same handle resolves as
    // before.
    EXPECT_EQ(nextRef.Get(), next);
}
