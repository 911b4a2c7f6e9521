// The animator: trigger states, clip ends, events by name, override sets and pose keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/animation/Animator.h"
#include "tests/support/TestWorld.h"

namespace engine {
namespace {

using Kelvarro::Testing::TestWorld;

// Records the entry points it knows, with the clip time at which they came.
class Listener : public Component, public AnimationEventReceiver {
  public:
    // The names this listener answers to. Any other name makes OnAnimationEvent return false,
    // which the test with the "Nobody" event relies on to get its error.
    std::vector<std::string> known{"Impact", "Release"};
    std::vector<std::pair<std::string, float>> calls;
    // Not owned. While it is null, calls are recorded with a time of -1, so SetUp links it before
    // any frame runs.
    Animator* animator = nullptr;
    bool OnAnimationEvent(const std::string& function) override {
        for (auto& k : known)
            if (k == function) {
                calls.push_back({function, animator ? animator->CurrentStateTime() : -1});
                return true;
            }
        return false;
    }
};

// Shared setup with a clip for each way of ending: Idle loops over 1 s, Swing lasts 0.5 s and then
// gives way to Idle, Fall holds its end at 0.4 s. Each state is entered by a trigger, and Attack's
// trigger and state share a name while its clip is called Swing.
class AnimatorTest : public ::testing::Test {
  protected:
    // The listener is put on the same object as the animator, because events are delivered to that
    // object's components. Idle is added first, and the tests expect the animator to start there.
    void SetUp() override {
        idle = AnimationClip::Make("Idle", 1, AnimationClip::WrapMode::Loop);
        swing = AnimationClip::Make("Swing", 0.5f);
        swing->AddEvent(0.3f, "Impact");
        fall = AnimationClip::Make("Fall", 0.4f, AnimationClip::WrapMode::Hold);
        controller = std::make_shared<AnimatorController>("Body");
        controller->AddState("Idle", idle, "Idle");
        controller->AddState("Attack", swing, "Attack");
        controller->AddState("Dead", fall, "Dead");

        body = GameObject::Create("Body");
        animator = body->AddComponent<Animator>();
        listener = body->AddComponent<Listener>();
        listener->animator = animator;
        animator->SetController(controller);
    }
    // The frame that uses up a trigger enters the state at time 0 and adds nothing to it. So after
    // Frames(1) a further Frames(n) leaves the clip at n times 0.1 s; for example Frames(1) and
    // then Frames(3) stand at 0.3 s, Swing's impact.
    void Frames(int n, double dt = 0.1) { world.Frame(n, dt); }

    // Declared first, so it is built before the members below and destroyed after them; SetUp
    // creates its objects in this world.
    TestWorld world;
    std::shared_ptr<AnimationClip> idle, swing, fall;
    std::shared_ptr<AnimatorController> controller;
    GameObject* body = nullptr;
    Animator* animator = nullptr;
    Listener* listener = nullptr;
};

TEST_F(AnimatorTest, StartsInTheDefaultStateAndTriggersAreUsedUp) {
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    animator->SetTrigger("Attack");
    // SetTrigger only marks the trigger. The state changes in the next frame, which also clears
    // the mark.
    EXPECT_TRUE(animator->IsTriggerSet("Attack"));
    Frames(1);
    EXPECT_EQ(animator->CurrentStateName(), "Attack");
    EXPECT_FALSE(animator->IsTriggerSet("Attack"));
    EXPECT_FLOAT_EQ(animator->CurrentStateTime(), 0);
}

TEST_F(AnimatorTest, AResetTriggerEntersNothing) {
    animator->SetTrigger("Attack");
    animator->ResetTrigger("Attack");
    Frames(1);
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
}

TEST_F(AnimatorTest, ATriggerWithoutAStateStaysSet) {
    animator->SetTrigger("None");
    // Several frames, to show that a trigger no state uses is neither consumed nor dropped with
    // time.
    Frames(3);
    EXPECT_TRUE(animator->IsTriggerSet("None"));
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
}

TEST_F(AnimatorTest, AClipGoesBackToIdleAtItsEndUnlessItLoopsOrHolds) {
    animator->SetTrigger("Attack");
    Frames(1);  // entered
    Frames(4);  // 0.4 s of 0.5
    EXPECT_EQ(animator->CurrentStateName(), "Attack");
    Frames(1);  // 0.5: the end
    EXPECT_EQ(animator->CurrentStateName(), "Idle");

    // 25 frames are 2.5 s, more than two rounds of the 1 s clip, so a time below 1 proves that it
    // wraps.
    Frames(25);  // idle loops and stays
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    EXPECT_LT(animator->CurrentStateTime(), 1);

    animator->SetTrigger("Dead");
    // One frame enters, four reach 0.4 s, and the other five must leave both the state and the
    // time where they are.
    Frames(10);
    EXPECT_EQ(animator->CurrentStateName(), "Dead");
    EXPECT_FLOAT_EQ(animator->CurrentStateTime(), 0.4f);
}

TEST_F(AnimatorTest, EventsRunOnceAtTheirTimeOnTheObjectsComponents) {
    animator->SetTrigger("Attack");
    Frames(1);
    Frames(2);  // 0.2 s
    EXPECT_TRUE(listener->calls.empty());
    Frames(1);  // 0.3 s: the impact
    ASSERT_EQ(listener->calls.size(), 1u);
    EXPECT_EQ(listener->calls[0].first, "Impact");
    // Carries the swing over its end and well into Idle; the count must not grow on the way.
    Frames(10);
    EXPECT_EQ(listener->calls.size(), 1u);

    // Entering the same state again restarts the clip, and its event comes again.
    animator->SetTrigger("Attack");
    Frames(1);
    // Set while Attack is already playing. Without a restart the next frame would show 0.1 s
    // instead of 0.
    animator->SetTrigger("Attack");
    Frames(1);
    EXPECT_FLOAT_EQ(animator->CurrentStateTime(), 0);
    // Five frames from 0 pass 0.3 s once. The entry before the restart never got that far, so the
    // total is two calls, not three.
    Frames(5);
    EXPECT_EQ(listener->calls.size(), 2u);
}

TEST_F(AnimatorTest, AnEventAtTheEndOrAtZeroStillRuns) {
    auto clip = AnimationClip::Make("Edge", 0.5f);
    clip->AddEvent(0, "Release").AddEvent(0.5f, "Impact");
    // The state is added after the animator got its controller, so the animator has to see later
    // additions to it.
    controller->AddState("Edge", clip, "Edge");
    animator->SetTrigger("Edge");
    Frames(1);
    ASSERT_EQ(listener->calls.size(), 1u);
    EXPECT_EQ(listener->calls[0].first, "Release");
    // The fifth of these frames reaches 0.5 s, where the clip ends and its last event falls due.
    // The event must be delivered even though that same end sends the animator back to Idle.
    Frames(7);  // one long frame over the end would do too
    ASSERT_EQ(listener->calls.size(), 2u);
    EXPECT_EQ(listener->calls[1].first, "Impact");
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
}

TEST_F(AnimatorTest, AnEventNobodyAnswersIsAnError) {
    // Must exist before the frames run, or the error would be logged without being counted.
    LogCapture capture;
    swing->AddEvent(0.1f, "Nobody");
    animator->SetTrigger("Attack");
    // One frame to enter and two to reach 0.2 s, past the event at 0.1 s. The listener returns
    // false for it, and that gives exactly one error, not one per frame.
    Frames(3);
    EXPECT_EQ(capture.Count(LogLevel::Error, "Nobody"), 1);
}

TEST_F(AnimatorTest, OverrideSetsReplaceClipsAndKeepTheState) {
    auto heavy = AnimationClip::Make("HeavySwing", 1.0f);
    heavy->AddEvent(0.8f, "Impact");
    auto sword = std::make_shared<AnimatorOverrideController>(controller, "Sword");
    // The clip to replace is named by the clip's own name, "Swing", not by the state "Attack" that
    // plays it.
    sword->SetClip("Swing", heavy);

    animator->SetTrigger("Attack");
    Frames(1);
    Frames(1);  // 0.1 s into the base swing
    animator->SetController(sword);
    EXPECT_EQ(animator->CurrentStateName(), "Attack");
    EXPECT_FLOAT_EQ(animator->CurrentStateTime(), 0.1f);
    EXPECT_EQ(animator->CurrentClip()->name, "HeavySwing");
    Frames(5);  // 0.6 s: past the base clip's end, still inside the heavy one
    EXPECT_EQ(animator->CurrentStateName(), "Attack");
    EXPECT_TRUE(listener->calls.empty()) << "the base clip's impact at 0.3 no longer exists";
    // 0.6 s and two more frames make 0.8 s, the heavy clip's impact.
    Frames(2);
    EXPECT_EQ(listener->calls.size(), 1u);

    // Back to the base controller: same machine, same state, whose shorter clip is over.
    animator->SetController(controller);
    // The clip changes at once, but the state is left only by the next frame, which finds the time
    // already past Swing's 0.5 s.
    EXPECT_EQ(animator->CurrentClip()->name, "Swing");
    Frames(1);
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
}

TEST_F(AnimatorTest, AnotherStateMachineStartsOverInItsDefaultState) {
    auto other = std::make_shared<AnimatorController>("Other");
    other->AddState("Rest", AnimationClip::Make("Rest", 1, AnimationClip::WrapMode::Loop));
    animator->SetTrigger("Attack");
    // Leaves Attack at 0.1 s, so the 0 expected below shows a real reset, unlike an override set,
    // which keeps the time.
    Frames(2);
    animator->SetController(other);
    EXPECT_EQ(animator->CurrentStateName(), "Rest");
    EXPECT_FLOAT_EQ(animator->CurrentStateTime(), 0);
}

TEST_F(AnimatorTest, PoseKeysMoveNamedNodes) {
    // A child of the animated body; the clip's keys find it by the name "Arm".
    GameObject* arm = GameObject::Create("Arm", &body->GetTransform());
    swing->AddKey("Arm", 0, {0, 0, 0}, {0, 0, 0}).AddKey("Arm", 0.4f, {0, 2, 0}, {0, 0, 80});
    animator->SetTrigger("Attack");
    Frames(1);
    // Half of the 0.4 s between the keys: y goes from 0 to 2 and stands at 1, z from 0 to 80
    // degrees and stands at 40.
    Frames(2);  // 0.2 s: half way
    EXPECT_NEAR(arm->GetTransform().LocalPosition().y, 1, 1e-4f);
    EXPECT_NEAR(arm->GetTransform().LocalEulerAngles().z, 40, 1e-3f);
    Frames(2);  // held after the last key until the clip ends
    EXPECT_NEAR(arm->GetTransform().LocalPosition().y, 2, 1e-4f);
}

TEST_F(AnimatorTest, ADisabledAnimatorStandsStill) {
    animator->SetTrigger("Attack");
    // The trigger is set before the animator is disabled. It must survive the idle frames and be
    // used by the first frame after enabling.
    animator->SetEnabled(false);
    Frames(3);
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    animator->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(animator->CurrentStateName(), "Attack");
}

}  // namespace
}  // namespace engine
