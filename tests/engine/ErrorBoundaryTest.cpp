// An exception out of game code stops where it leaves it: one error line naming what failed,
// and the frame, the other components and the next frames go on.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "engine/ErrorBoundary.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/sequence/Sequence.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "tests/support/TestWorld.h"

namespace engine {
namespace {

// Throws from the one callback it is told to, and counts its frame steps.
struct Thrower : Component, AnimationEventReceiver {
    // Fail is called with each real callback but never with Callback::Count, so a Thrower left at
    // the default never throws. Cases whose failure comes from elsewhere use it that way, as a
    // silent owner.
    explicit Thrower(Callback failIn = Callback::Count) : failIn(failIn) {}
    // Each override passes its own name here and only the chosen one throws. The text "broken" is
    // what the tests look for at the end of the error line.
    void Fail(Callback at) {
        if (at == failIn) throw std::runtime_error("broken");
    }
    void Awake() override { Fail(Callback::Awake); }
    void OnEnable() override { Fail(Callback::OnEnable); }
    void Start() override { Fail(Callback::Start); }
    void Update() override {
        // Counted before the throw, so an Update that fails still shows that it was called: five
        // failing frames leave updates at 5.
        ++updates;
        Fail(Callback::Update);
    }
    void LateUpdate() override { Fail(Callback::LateUpdate); }
    void FixedUpdate() override { Fail(Callback::FixedUpdate); }
    void OnDisable() override { Fail(Callback::OnDisable); }
    void OnDestroy() override { Fail(Callback::OnDestroy); }
    void OnTriggerEnter(Collider&) override { Fail(Callback::OnTriggerEnter); }
    bool OnAnimationEvent(const std::string&) override {
        Fail(Callback::AnimationEvent);
        return true;
    }
    Callback failIn;
    int updates = 0;
};

// The bystander on another object. Its count has to match the number of frames run, which shows
// that a failure elsewhere cut no frame short.
struct Counter : Component {
    void Update() override { ++updates; }
    int updates = 0;
};

// The throw stands after the co_await, so it leaves the sequence when a later frame resumes it and
// not while StartSequence is being called.
Sequence ThrowAfterAFrame() {
    co_await NextFrame();
    throw std::runtime_error("broken");
}

// One way for game code to fail. Every arrange puts a Thrower on the object, and exactly one error
// line may come out of it.
struct Case {
    const char* name;
    // Sets the failure up on the object "thrower"; the test then runs a few frames.
    std::function<void(GameObject& thrower, World& world)> arrange;
    // A trailing space means that the component's type and object follow and are checked
    // separately; without one, the text already holds the whole message, up to "failed: broken".
    const char* line;  // the start of the error line
};

// Test lists and failures show the case's name, not its bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

Thrower* Add(GameObject& go, Callback at) {
    return go.AddComponent<Thrower>(at);
}

const Case Cases[] = {
    {"Awake", [](GameObject& go, World&) { Add(go, Callback::Awake); }, "Awake of "},
    {"OnEnable", [](GameObject& go, World&) { Add(go, Callback::OnEnable); }, "OnEnable of "},
    {"Start", [](GameObject& go, World&) { Add(go, Callback::Start); }, "Start of "},
    {"Update", [](GameObject& go, World&) { Add(go, Callback::Update); }, "Update of "},
    {"LateUpdate", [](GameObject& go, World&) { Add(go, Callback::LateUpdate); }, "LateUpdate of "},
    {"FixedUpdate", [](GameObject& go, World&) { Add(go, Callback::FixedUpdate); },
     "FixedUpdate of "},
    {"OnDisable",
     [](GameObject& go, World&) {
         Add(go, Callback::OnDisable);
         // The component has to be on the object while it is still active, since switching the
         // object off is what calls OnDisable.
         go.SetActive(false);
     },
     "OnDisable of "},
    {"OnDestroy",
     [](GameObject& go, World&) {
         Add(go, Callback::OnDestroy);
         Destroy(&go);
     },
     "OnDestroy of "},
    {"TriggerContact",
     [](GameObject& go, World&) {
         Add(go, Callback::OnTriggerEnter);
         // Neither object is moved after it is made, so the box and the sphere of radius 0.5
         // overlap where they start. Only this object carries a Thrower, so the contact gives one
         // failure and not two.
         go.AddComponent<BoxCollider>()->SetTrigger(true);
         GameObject* body = GameObject::Create("body");
         body->AddComponent<Rigidbody>()->SetKinematic(true);
         body->AddComponent<SphereCollider>(0.5f)->SetTrigger(true);
     },
     "OnTriggerEnter of "},
    {"AnimationEvent",
     [](GameObject& go, World&) {
         Add(go, Callback::AnimationEvent);
         auto clip = AnimationClip::Make("Idle", 1, AnimationClip::WrapMode::Loop);
         // The event sits at the very start of the clip, so it falls due within the few short
         // frames that the test runs.
         clip->AddEvent(0, "Impact");
         auto controller = std::make_shared<AnimatorController>("Body");
         controller->AddState("Idle", clip);
         go.AddComponent<Animator>()->SetController(controller);
     },
     "animation event 'Impact' of "},
    {"ButtonClick",
     [](GameObject& go, World&) {
         Add(go, Callback::Count);
         auto* button = go.AddComponent<Button>();
         button->onClick.AddListener([] { throw std::runtime_error("broken"); });
         // The click is made directly, inside arrange, so the exception has to be stopped within
         // Click itself; otherwise it would reach the test's EXPECT_NO_THROW.
         button->Click();
     },
     "click of engine::Button on 'thrower' failed: broken"},
    {"ToggleClick",
     [](GameObject& go, World&) {
         Add(go, Callback::Count);
         auto* toggle = go.AddComponent<Toggle>();
         toggle->AddValueChangedListener([](bool) { throw std::runtime_error("broken"); });
         toggle->Click();
     },
     "click of engine::Toggle on 'thrower' failed: broken"},
    {"Tween",
     [](GameObject& go, World&) {
         Thrower* t = Add(go, Callback::Count);
         // The target is what lets the error line name a component and its object. The setter
         // throws whenever it is called, yet only one line may appear over all the frames.
         Tweens::To(0, 1, 1, [](float) { throw std::runtime_error("broken"); })->SetTarget(*t);
     },
     "tween of "},
    {"DelayedCall",
     [](GameObject& go, World&) {
         Add(go, Callback::Count);
         // The delay of 0.01 is shorter than one frame of 0.05, so the call falls due during the
         // run. It has no target, so its line names no object.
         Tweens::DelayedCall(0.01f, [] { throw std::runtime_error("broken"); });
     },
     "delayed call failed: broken"},
    {"SequenceResume",
     [](GameObject& go, World&) { StartSequence(*Add(go, Callback::Count), ThrowAfterAFrame()); },
     "timed sequence of "},
    {"SceneBuild",
     [](GameObject& go, World& world) {
         Add(go, Callback::Count);
         world.RegisterScene("Broken", [](Scene&) {
             // Half built: it must never wake, or its Awake would be a second line.
             GameObject::Create("half")->AddComponent<Thrower>(Callback::Awake);
             // Thrown after an object was already made, so the failed build has something to undo;
             // the test also checks that no scene of this name is left.
             throw std::runtime_error("broken");
         });
         world.LoadSceneAsync("Broken");
     },
     "scene build 'Broken' failed: broken"},
};

class ErrorBoundaryTest : public ::testing::TestWithParam<Case> {};

TEST_P(ErrorBoundaryTest, IsLoggedOnceAndTheGameGoesOn) {
    Kelvarro::Testing::TestWorld t;
    LogCapture log;
    // The count is shared by the whole process and other cases may have raised it, so only its
    // growth is compared.
    const uint64_t before = ErrorBoundary::Count();
    GameObject* thrower = GameObject::Create("thrower");
    Counter* other = GameObject::Create("other")->AddComponent<Counter>();
    // The arranging belongs inside the guard, because some cases, such as the clicks, already fail
    // there and not in a frame.
    EXPECT_NO_THROW({
        GetParam().arrange(*thrower, t.World());
        t.Frame(4, 0.05);
    });
    EXPECT_GT(ErrorBoundary::Count(), before);
    // An assertion that ends the test, since the next line reads the last entry and must not do so
    // on an empty log.
    ASSERT_EQ(log.Count(LogLevel::Error), 1);
    const std::string line = log.Entries().back().message;
    // Searching backwards from position 0 can match only at the start of the line, so this tests a
    // prefix.
    EXPECT_EQ(line.rfind(GetParam().line, 0), 0u) << line;
    EXPECT_NE(line.find("broken"), std::string::npos) << line;
    const std::string expected = GetParam().line;
    // "Awake of " ends in a space, so the type and object are looked for here; "delayed call
    // failed: broken" was fully covered by the prefix check.
    if (expected.back() == ' ') {  // a component's own callback: its type and object follow
        EXPECT_NE(line.find("Thrower on 'thrower' failed: broken"), std::string::npos) << line;
    }
    EXPECT_EQ(other->updates, 4) << "the other components stepped every frame";
    // Matters for the SceneBuild case, the only one that registers this scene; for the others it
    // holds anyway.
    EXPECT_EQ(t.World().GetSceneByName("Broken"), nullptr);
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores, which is all GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Callbacks, ErrorBoundaryTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorBoundary, AStepThatFailsEveryFrameRunsEveryFrameAndIsLoggedOnce) {
    Kelvarro::Testing::TestWorld t;
    LogCapture log;
    Thrower* thrower = GameObject::Create("thrower")->AddComponent<Thrower>(Callback::Update);
    // A second component failing in the same callback shows that repeats are held back for each
    // component and not for each callback: ten throws in five frames give two lines, not one.
    Thrower* second = GameObject::Create("second")->AddComponent<Thrower>(Callback::Update);
    t.Frame(5);
    EXPECT_EQ(thrower->updates, 5);
    EXPECT_EQ(second->updates, 5);
    EXPECT_EQ(log.Count(LogLevel::Error), 2) << "one line for each failing component";
}

}  // namespace
}  // namespace engine
