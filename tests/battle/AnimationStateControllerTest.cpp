// The pose controller: each request resets the previous request's trigger, then sets its own.
#include <gtest/gtest.h>

#include "battle/AnimationStateController.h"
#include "engine/GameObject.h"
#include "engine/animation/Animator.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

// Puts an Animator and the controller that drives it on one object. With no state machine
// attached, nothing consumes the triggers, so tests can read which ones a request left set. SetUp
// runs no frame, so the controller is still in None until a test calls world.Frame().
class AnimStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::GameObject* body = engine::GameObject::Create("Body");
        animator = body->AddComponent<engine::Animator>();
        controller = body->AddComponent<AnimationStateController>();
        controller->animator = animator;
    }
    // Being a member, the world exists before SetUp creates objects in it.
    TestWorld world;
    engine::Animator* animator = nullptr;
    AnimationStateController* controller = nullptr;
};

// Casting 0 to 7 pins the enum's order as well as the names, so reordering State fails here.
TEST_F(AnimStateTest, TriggerNamesAreThePoseNames) {
    const char* names[] = {"None", "Idle", "Attack", "Throw", "Hit", "Dead", "Show", "Win"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(StateName(static_cast<State>(i)), names[i]);
}

TEST_F(AnimStateTest, StartsIdleAndTheFirstRequestResetsNone) {
    animator->SetTrigger("None");  // as if left over: the first request clears it
    EXPECT_EQ(controller->currentState, State::None);
    world.Frame();
    EXPECT_EQ(controller->currentState, State::Idle);
    EXPECT_FALSE(animator->IsTriggerSet("None"));
    EXPECT_TRUE(animator->IsTriggerSet("Idle"));  // no state machine here: it stays set
}

TEST_F(AnimStateTest, EachRequestLeavesOnlyItsOwnTriggerSet) {
    world.Frame();
    // Throw comes twice in a row: resetting the previous trigger must happen before setting the
    // new one, or the repeat would clear its own.
    const State sequence[] = {State::Attack, State::Throw, State::Throw, State::Hit,
                              State::Show,   State::Win,   State::Dead};
    for (State s : sequence) {
        controller->ChangeState(s);
        EXPECT_EQ(controller->currentState, s);
        ASSERT_EQ(animator->SetTriggers().size(), 1u) << StateName(s);
        EXPECT_EQ(animator->SetTriggers()[0], StateName(s));
    }
}

TEST_F(AnimStateTest, RequestsEnterTheirStates) {
    // With a state machine attached, a trigger is used up on a frame, so each request needs a
    // world.Frame() before its state shows.
    auto machine = std::make_shared<engine::AnimatorController>("Body");
    machine->AddState("Idle",
                      engine::AnimationClip::Make("Idle", 1, engine::AnimationClip::WrapMode::Loop),
                      "Idle");
    machine->AddState("Attack", engine::AnimationClip::Make("Attack", 0.5f), "Attack");
    machine->AddState("Dead",
                      engine::AnimationClip::Make("Dead", 1, engine::AnimationClip::WrapMode::Hold),
                      "Dead");
    animator->SetController(machine);
    world.Frame();
    controller->ChangeState(State::Attack);
    world.Frame();
    EXPECT_EQ(animator->CurrentStateName(), "Attack");
    // A second request for the same pose in a row enters it again.
    controller->ChangeState(State::Attack);
    EXPECT_TRUE(animator->IsTriggerSet("Attack"));
    // Five frames make 0.25 s, within the 0.5 s clip, so the next request arrives mid-pose and a
    // time of 0 proves a restart.
    world.Frame(5, 0.05);
    controller->ChangeState(State::Attack);
    world.Frame();
    EXPECT_NEAR(animator->CurrentStateTime(), 0, 1e-6f);
    controller->ChangeState(State::Dead);
    // Two seconds is twice the length of the Dead clip; the pose must still hold after its end.
    world.Frame(40, 0.05);
    EXPECT_EQ(animator->CurrentStateName(), "Dead");
}

}  // namespace
}  // namespace Kelvarro::Testing
