// Tweens and delayed calls on a manual clock at 60 frames per second.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"

using namespace engine;

namespace {

// Each test puts tweens in a world whose clock moves only when told to, runs a chosen number of
// frames, and then looks at the value, the callbacks and the handle. Because every frame is a
// sixtieth of a second, durations turn into exact frame counts: 0.5 seconds is 30 frames. A Ref to
// a tween tests false once the tween has ended or been killed, and the tests use that to see its
// lifetime. The easing curves are checked separately, without a world.
constexpr double Frame = 1.0 / 60.0;

// GoogleTest builds a new fixture for each test, so a time scale changed through one test's world
// does not carry over to the next.
struct TweenTest : ::testing::Test {
    World world;
    void Tick(int frames = 1, double dt = Frame) {
        for (int i = 0; i < frames; ++i) {
            // The clock must move before the world ticks, or the frame would run without the time
            // meant for it.
            world.GetManualClock()->Advance(dt);
            world.Tick();
        }
    }
    // Frames until `done` turns true, at most `limit`.
    template <class F>
    int FramesUntil(F done, int limit = 1000, double dt = Frame) {
        // The condition is checked only after a frame has run, so the smallest result is 1.
        // Running out of frames gives -1, which cannot equal an expected frame count.
        for (int i = 1; i <= limit; ++i) {
            Tick(1, dt);
            if (done()) return i;
        }
        return -1;
    }
};

TEST(EaseTest, EndsAreExactAndShapesAreRight) {
    for (Ease e : {Ease::Linear, Ease::OutQuad, Ease::InQuad, Ease::InOutQuad, Ease::InBack,
                   Ease::OutBack}) {
        // The ends are compared exactly, even for the curves that leave the 0 to 1 range in
        // between, and an input past 1 is held at the end value.
        EXPECT_EQ(Evaluate(e, 0), 0.0f);
        EXPECT_EQ(Evaluate(e, 1), 1.0f);
        EXPECT_EQ(Evaluate(e, 1.5f), 1.0f);
    }
    EXPECT_FLOAT_EQ(Evaluate(Ease::Linear, 0.3f), 0.3f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::InQuad, 0.5f), 0.25f);
    // The two halves mirror each other: 2 * 0.25^2 = 0.125 on the way in, and 1 - 2 * 0.25^2 =
    // 0.875 on the way out.
    EXPECT_FLOAT_EQ(Evaluate(Ease::InOutQuad, 0.25f), 0.125f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::InOutQuad, 0.75f), 0.875f);
    // Out-back peaks about 10% past the end; in-back dips about 10% below the start.
    float peak = 0, dip = 0;
    for (int i = 1; i < 100; ++i) {
        peak = std::max(peak, Evaluate(Ease::OutBack, i / 100.0f));
        dip = std::min(dip, Evaluate(Ease::InBack, i / 100.0f));
    }
    EXPECT_NEAR(peak, 1.1f, 0.01f);
    EXPECT_NEAR(dip, -0.1f, 0.01f);
    // The optional third argument sets the strength of the overshoot; 3 lifts the middle of the
    // curve above the default.
    EXPECT_GT(Evaluate(Ease::OutBack, 0.5f, 3.0f), Evaluate(Ease::OutBack, 0.5f));
}

TEST_F(TweenTest, EndsInTheFirstFrameByWhichItsTimeHasPassedWithTheExactEndValue) {
    GameObject* go = GameObject::Create("fader");
    auto* image = go->AddComponent<Image>();
    image->color.a = 0.3f;
    int completedInFrame = -1;
    int frame = 0;
    Ref<Tween> fade =
        Tweens::Fade(*image, 0.7f, 0.5f)->OnComplete([&] { completedInFrame = frame; });
    // Made in the middle of a frame: not advanced until the next one.
    EXPECT_FLOAT_EQ(image->color.a, 0.3f);
    // The callback captures this counter by reference, so it records the frame in which it ran.
    // After 29 of 30 frames out-quad has covered 1 - (1/30)^2 of the way, so alpha is about
    // 0.6996.
    for (frame = 1; frame <= 29; ++frame) Tick();
    EXPECT_TRUE(fade);
    EXPECT_LT(image->color.a, 0.7f);
    EXPECT_GT(image->color.a, 0.69f);  // out-quad: nearly there
    frame = 30;
    Tick();
    EXPECT_EQ(completedInFrame, 30);
    EXPECT_EQ(image->color.a, 0.7f);
    EXPECT_FALSE(fade);
}

TEST_F(TweenTest, GameTimeStretchesWithTheTimeScaleAndRealTimeDoesNot) {
    world.GetTime().timeScale = 0.5f;
    bool game = false, real = false, delayed = false;
    // A tween without a setter is allowed and serves here as a plain timer.
    Tweens::To(0, 1, 0.5f, nullptr)->OnComplete([&] { game = true; });
    Tweens::To(0, 1, 0.5f, nullptr)->SetRealtime()->OnComplete([&] { real = true; });
    Tweens::DelayedCall(0.5f, [&] { delayed = true; });
    EXPECT_EQ(FramesUntil([&] { return real; }), 30);
    EXPECT_TRUE(delayed);  // delayed calls run on real time
    EXPECT_FALSE(game);
    // At half speed 0.5 seconds of game time takes 60 frames, and 30 of them have already passed.
    EXPECT_EQ(FramesUntil([&] { return game; }), 30);

    // With game time stopped, a call that follows the time scale must never come due, however many
    // frames run.
    world.GetTime().timeScale = 0;
    bool gameCall = false;
    Tweens::DelayedCall(
        0.1f, [&] { gameCall = true; }, /*ignoreTimeScale=*/false);
    Tick(60);
    EXPECT_FALSE(gameCall);
}

TEST_F(TweenTest, KillWithOrWithoutCompletion) {
    GameObject* go = GameObject::Create("mover");
    int completions = 0;
    Ref<Tween> a =
        Tweens::LocalMoveX(go->GetTransform(), 10, 1)->OnComplete([&] { ++completions; });
    Tick(30);
    float midway = go->GetTransform().LocalPosition().x;
    EXPECT_GT(midway, 0);
    a->Kill();
    EXPECT_FALSE(a);
    // The extra frames would carry a tween that was still alive to its end, so an unchanged
    // position shows that the kill took effect.
    Tick(60);
    EXPECT_EQ(go->GetTransform().LocalPosition().x, midway);
    EXPECT_EQ(completions, 0);

    Ref<Tween> b =
        Tweens::LocalMoveX(go->GetTransform(), -4, 1)->OnComplete([&] { ++completions; });
    Tick(5);
    // Completing on kill writes the end value and runs the callback at once; no further frame is
    // needed.
    b->Kill(/*complete=*/true);
    EXPECT_EQ(go->GetTransform().LocalPosition().x, -4);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, PausePlayAndRestart) {
    float value = -1;
    Ref<Tween> t = Tweens::To(0, 1, 1, [&](float v) { value = v; })->SetEase(Ease::Linear);
    Tick(30);
    EXPECT_NEAR(value, 0.5f, 1e-4f);
    t->Pause();
    EXPECT_FALSE(t->IsPlaying());
    Tick(30);
    EXPECT_NEAR(value, 0.5f, 1e-4f);
    t->Play();
    Tick(15);
    EXPECT_NEAR(value, 0.75f, 1e-4f);
    t->Restart();
    // Restart writes the start value immediately, before any tick, and the tween goes on playing
    // from there.
    EXPECT_EQ(value, 0.0f);
    Tick(15);
    EXPECT_NEAR(value, 0.25f, 1e-4f);
    EXPECT_TRUE(t);
}

TEST_F(TweenTest, EndlessSpinAddsToTheCurrentRotationAndStartsEachLoopOver) {
    GameObject* icon = GameObject::Create("icon");
    icon->GetTransform().SetLocalEulerAngles({0, 0, 30});
    bool completed = false;
    Ref<Tween> spin =
        Tweens::LocalRotate(icon->GetTransform(), {0, 0, 360}, 1, RotateMode::LocalAxisAdd)
            ->SetEase(Ease::Linear)
            ->SetLoops(-1)
            ->OnComplete([&] { completed = true; });
    Tick(15);  // a quarter turn
    // The 360 degrees are added to the starting 30, so a quarter of a loop gives 30 + 90 = 120.
    EXPECT_NEAR(icon->GetTransform().LocalEulerAngles().z, 120, 0.01f);
    Tick(60 * 5 + 30);  // five loops and a half later
    // 345 frames in all are 5.75 loops: five whole turns, then 30 + 270 = 300.
    EXPECT_NEAR(icon->GetTransform().LocalEulerAngles().z, 300, 0.05f);
    EXPECT_TRUE(spin);
    EXPECT_FALSE(completed);
    EXPECT_EQ(spin->CompletedLoops(), 5);
    spin->Restart();
    EXPECT_NEAR(icon->GetTransform().LocalEulerAngles().z, 30, 0.01f);
}

TEST_F(TweenTest, FiniteLoopsCompleteOnceAfterTheLast) {
    int completions = 0, updates = 0;
    float value = 0;
    Tweens::To(0, 2, 0.25f,
               [&](float v) {
                   value = v;
                   ++updates;
               })
        ->SetLoops(3)
        ->OnComplete([&] { ++completions; });
    EXPECT_EQ(FramesUntil([&] { return completions > 0; }), 45);
    EXPECT_EQ(value, 2.0f);
    // Three loops of 15 frames call the setter once per frame; a loop boundary adds no extra call.
    EXPECT_EQ(updates, 45);
    Tick(30);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, ANewTweenOnAPropertyDoesNotStopTheRunningOne) {
    GameObject* go = GameObject::Create("warrior");
    int done = 0;
    Tweens::LocalMoveX(go->GetTransform(), 5, 0.5f)->SetEase(Ease::Linear)->OnComplete([&] {
        ++done;
    });
    // The first move is halfway at 2.5 here, and the second one starts from that value.
    Tick(15);
    Tweens::LocalMoveX(go->GetTransform(), 1, 0.5f)->SetEase(Ease::Linear)->OnComplete([&] {
        ++done;
    });
    Tweens::LocalMoveY(go->GetTransform(), 3, 0.5f);  // another axis runs alongside
    Tick(15);
    EXPECT_EQ(done, 1);
    // The later-made move writes last in each frame.
    EXPECT_NEAR(go->GetTransform().LocalPosition().x, 2.5f + (1 - 2.5f) * 0.5f, 1e-4f);
    Tick(15);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(go->GetTransform().LocalPosition().x, 1.0f);
    EXPECT_EQ(go->GetTransform().LocalPosition().y, 3.0f);
}

TEST_F(TweenTest, ATweenWhoseTargetIsDestroyedEndsSilently) {
    GameObject* go = GameObject::Create("doomed");
    auto* image = go->AddComponent<Image>();
    bool completed = false;
    Ref<Tween> move =
        Tweens::Move(go->GetTransform(), {1, 1, 1}, 0.5f)->OnComplete([&] { completed = true; });
    Ref<Tween> fade = Tweens::Fade(*image, 0, 0.5f)->OnComplete([&] { completed = true; });
    Tick(5);
    // Both the transform and the image go with the object, so both tweens lose their targets.
    Destroy(go);
    Tick(60);
    EXPECT_FALSE(move);
    EXPECT_FALSE(fade);
    EXPECT_FALSE(completed);
    // An empty system shows that the tweens were really dropped and not just left idle.
    EXPECT_EQ(world.GetSystem<TweenSystem>().ActiveCount(), 0u);
}

TEST_F(TweenTest, FastRotationTakesTheShortWayRound) {
    GameObject* go = GameObject::Create("fighter");
    go->GetTransform().SetLocalEulerAngles({0, 0, 350});
    Tweens::LocalRotate(go->GetTransform(), {0, 0, 10}, 1)->SetEase(Ease::Linear);
    Tick(30);
    float z = go->GetTransform().LocalEulerAngles().z;
    // Going from 350 to 10 the short way is 20 degrees forward, so halfway lies on 0. Rounding may
    // put it on either side, hence the two ranges.
    EXPECT_TRUE(z < 0.01f || z > 359.99f) << z;
    Tick(30);
    EXPECT_NEAR(go->GetTransform().LocalEulerAngles().z, 10, 1e-3f);

    GameObject* far = GameObject::Create("spinner");
    Tweens::LocalRotate(far->GetTransform(), {0, 0, 270}, 1, RotateMode::FastBeyond360)
        ->SetEase(Ease::Linear);
    Tick(30);
    // The short way to 270 would run backwards through 315; this mode turns the full 270 forward,
    // so halfway is 135.
    EXPECT_NEAR(far->GetTransform().LocalEulerAngles().z, 135, 1e-3f);
}

TEST_F(TweenTest, WorldMoveAndScaleReachTheirEnds) {
    GameObject* parent = GameObject::Create("parent");
    parent->GetTransform().SetLocalPosition({10, 0, 0});
    GameObject* child = GameObject::Create("quad", &parent->GetTransform());
    Tweens::Move(child->GetTransform(), {2, 3, 4}, 1);
    Tweens::Scale(child->GetTransform(), 2.0f, 1)->SetEase(Ease::OutBack);
    bool overshot = false;
    for (int i = 0; i < 60; ++i) {
        Tick();
        // The overshoot has to be caught while frames run, since the final scale is exactly 2.
        overshot = overshot || child->GetTransform().LocalScale().x > 2;
    }
    EXPECT_TRUE(overshot);
    EXPECT_EQ(child->GetTransform().Position(), (Vector3{2, 3, 4}));
    // Move takes a world position: under a parent at x = 10, world x = 2 is local x = -8.
    EXPECT_EQ(child->GetTransform().LocalPosition(), (Vector3{-8, 3, 4}));
    EXPECT_EQ(child->GetTransform().LocalScale(), (Vector3{2, 2, 2}));
}

TEST_F(TweenTest, CompletionsMayStartAndKillTweens) {
    float value = 0;
    Ref<Tween> other = Tweens::To(0, 1, 10, nullptr);
    Tweens::To(0, 1, 0.1f, nullptr)->OnComplete([&] {
        // This runs while the system is in the middle of its frame, so killing one tween and
        // adding another must not upset that pass.
        other->Kill();
        Tweens::To(5, 6, 0.1f, [&](float v) { value = v; });
    });
    Tick(6);
    EXPECT_FALSE(other);
    EXPECT_EQ(value, 0);  // the new one starts moving in the next frame
    Tick(6);
    EXPECT_EQ(value, 6.0f);
}

TEST_F(TweenTest, KillByTarget) {
    GameObject* go = GameObject::Create("target");
    bool completed = false;
    Tweens::LocalMove(go->GetTransform(), {1, 2, 3}, 1)->OnComplete([&] { completed = true; });
    Tweens::Scale(go->GetTransform(), 3.0f, 1);
    Ref<Tween> unrelated = Tweens::To(0, 1, 1, nullptr);
    // Tweens made on the transform count as the object's own. The result is the number killed, and
    // the tween without a target is left alone.
    EXPECT_EQ(Tweens::Kill(*go, /*complete=*/true), 2);
    EXPECT_TRUE(completed);
    EXPECT_EQ(go->GetTransform().LocalPosition(), (Vector3{1, 2, 3}));
    EXPECT_TRUE(unrelated);
}

}  // namespace
