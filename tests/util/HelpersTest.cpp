/*
 * Checks small helpers for random picks, angles, curves, component copies, gizmos and pooling, and
 * two behaviours that run in a world. The helpers for picks, angles and curves are called
 * directly, with no world. Where game objects are needed, a TestWorld is made first; its Frame and
 * Key calls then move time on and feed keys. The gizmo matrix and the screen capturer are set
 * through static calls and outlive a single object, so the tests that change them set them back at
 * the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <set>

#include "engine/GameObject.h"
#include "engine/Gizmos.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/ScreenCapture.h"
#include "engine/Time.h"
#include "tests/support/TestWorld.h"
#include "util/EditorUtils.h"
#include "util/MathUtils.h"
#include "util/ObjectPool.h"
#include "util/RotateArbitrary.h"
#include "util/Screenshot.h"
#include "util/StringList.h"

using namespace Kelvarro;
using engine::Keyframe;

TEST(RandomPicks, CountIsClampedAndPositionsAreDistinct) {
    std::vector<int> five = {1, 2, 3, 4, 5};
    // Seven are asked of five, so the count is cut to five and each value comes once. The order is
    // random, hence the sort before comparing.
    auto all = EditorUtils::GetRandomElements(five, 7);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, five);
    EXPECT_TRUE(EditorUtils::GetRandomElements(five, -1).empty());
    // Duplicated values are still taken from distinct positions.
    std::list<std::string> twins = {"a", "a", "b"};
    // Three picks from three positions must return both "a" entries; a pick that weeded out equal
    // values would find just two.
    auto three = EditorUtils::GetRandomElements(twins, 3);
    std::sort(three.begin(), three.end());
    EXPECT_EQ(three, (std::vector<std::string>{"a", "a", "b"}));

    // An empty list has nothing to pick, so the type's default value comes back: null for a
    // pointer, 0 for an int.
    EXPECT_EQ(EditorUtils::GetRandomElement(std::vector<engine::GameObject*>{}), nullptr);
    EXPECT_EQ(EditorUtils::GetRandomElement(std::vector<int>{}), 0);
    EXPECT_EQ(EditorUtils::GetRandomElement(std::vector<int>{42}), 42);
    // Every element gets picked sometimes: the order is not fixed.
    std::set<int> seen;
    // The chance that 200 picks miss a given value is 0.8 to the power 200, about 4e-20, so a
    // failure here means a real bias.
    for (int i = 0; i < 200; ++i) seen.insert(EditorUtils::GetRandomElement(five));
    EXPECT_EQ(seen.size(), 5u);
}

TEST(RandomPicks, ShuffleKeepsTheElementsAndLeavesTinyListsAlone) {
    std::vector<int> empty, one = {7};
    // auto makes a copy of the generator, so the later comparison shows whether its state has
    // moved.
    auto before = EditorUtils::Rng();
    EditorUtils::Shuffle(empty);
    EditorUtils::Shuffle(one);
    EXPECT_EQ(one, std::vector<int>{7});
    EXPECT_TRUE(before == EditorUtils::Rng()) << "nothing drawn for 0 or 1 element";

    std::vector<int> many(20);
    for (int i = 0; i < 20; ++i) many[i] = i;
    // Shuffle works in place, so the original list is kept for the comparisons.
    auto shuffled = many;
    EditorUtils::Shuffle(shuffled);
    EXPECT_TRUE(std::is_permutation(shuffled.begin(), shuffled.end(), many.begin()));
    EXPECT_NE(shuffled, many);  // one chance in 20! of a false alarm
}

TEST(RandomPicks, PercentagesAtTheEnds) {
    engine::Random::InitState(7);
    int hits = 0;
    for (int i = 0; i < 1000; ++i) {
        // 0 and anything below it must not hit even once, and 100 must not miss once, in a
        // thousand draws.
        EXPECT_TRUE(EditorUtils::RandomPercentage(100));
        EXPECT_FALSE(EditorUtils::RandomPercentage(0));
        EXPECT_FALSE(EditorUtils::RandomPercentage(-5));
        // A hit adds 1. About 250 of 1000 are expected with a spread of about 14, so the limits
        // 180 and 320 lie some five spreads away.
        hits += EditorUtils::RandomPercentage(25);
    }
    EXPECT_GT(hits, 180);
    EXPECT_LT(hits, 320);
}

TEST(SmallHelpers, EmptinessAndDegrees) {
    // The helper takes a container or a pointer to one; a null pointer counts as empty, and a
    // pointer to a filled list does not.
    const std::vector<int>* none = nullptr;
    std::vector<int> empty, full = {1};
    std::list<int> noElements;
    EXPECT_TRUE(EditorUtils::IsNullOrEmpty(none));
    EXPECT_TRUE(EditorUtils::IsNullOrEmpty(empty));
    EXPECT_TRUE(EditorUtils::IsNullOrEmpty(noElements));
    EXPECT_FALSE(EditorUtils::IsNullOrEmpty(full));
    EXPECT_FALSE(EditorUtils::IsNullOrEmpty(&full));

    // Compared exactly: the double version multiplies by the float constant widened to double,
    // which puts 180 degrees about 2.4e-8 below pi. A more precise constant would break this test.
    EXPECT_EQ(EditorUtils::ToRadians(180.0), 180.0 * 0.01745329238474369);
    EXPECT_NE(EditorUtils::ToRadians(180.0), 3.14159265358979323846)
        << "the float constant, widened";
    EXPECT_EQ(EditorUtils::ToRadians(90.0f), 90.0f * 0.017453292f);
}

TEST(SmallHelpers, Clamp360KeepsBothEnds) {
    struct Case {
        float in, out;
    };
    // Both 0 and 360 are left as they are, so a whole turn can come out as either: 720 steps down
    // to 360, while -720 steps up to 0. 725 passes 365 and ends at 5.
    for (Case c : {Case{-30, 330}, Case{720, 360}, Case{360, 360}, Case{0, 0}, Case{-720, 0},
                   Case{725, 5}, Case{90, 90}})
        EXPECT_FLOAT_EQ(MathUtils::Clamp360(c.in), c.out) << c.in;
}

// Angles far from the circle: wrapping must end, and give what stepping by 360 would give.
TEST(Clamp360Far, HugeAnglesWrapWithoutHanging) {
    struct Case {
        float in, out;
    };
    // 3000 turns and a half degree; 27778 turns back from -1e7; whole turns give 0, not -0.
    for (Case c : {Case{1080000.5f, 0.5f}, Case{-1079999.5f, 0.5f}, Case{-1e7f, 80},
                   Case{-3600000, 0}, Case{3600000, 360}, Case{1e6f, 280}})
        EXPECT_FLOAT_EQ(MathUtils::Clamp360(c.in), c.out) << c.in;
    // The comparison with 0 above would accept -0 as well, so the sign is checked apart.
    EXPECT_FALSE(std::signbit(MathUtils::Clamp360(-3600000)));

    // Where one step of 360 no longer changes the float, stepping would never end.
    for (float far : {1e30f, -1e30f, 3e38f, -16777216.0f * 1024}) {
        // The smallest of these, 2 to the power 34, has neighbouring floats 1024 apart on the side
        // towards zero, so a step of 360 rounds back to the same number. Here just the range is
        // checked, not an exact angle.
        const float a = MathUtils::Clamp360(far);
        EXPECT_GE(a, 0) << far;
        EXPECT_LE(a, 360) << far;
    }
    EXPECT_TRUE(std::isnan(MathUtils::Clamp360(INFINITY))) << "no place on the circle";
    EXPECT_TRUE(std::isnan(MathUtils::Clamp360(-INFINITY)));
    EXPECT_TRUE(std::isnan(MathUtils::Clamp360(NAN)));
}

TEST(CurveKeys, AddsNewKeysAndReplacesTheFirstCloseOne) {
    engine::AnimationCurve curve({{0, 0, 0, 0}, {1, 10, 0, 0}});
    // The result is 0 when a key was added and 1 when one was replaced. It is not an index: the
    // new key at 0.5 stands between the two others.
    EXPECT_EQ(EditorUtils::AddOrEditKeyFrame(curve, {0.5f, 5, 0, 0}), 0);
    EXPECT_EQ(curve.Length(), 3);

    // Keys at 1 and 1.0005: adding at 1.0005 is refused, and the first key within 0.001 (the
    // one at 1) is the one replaced, whole.
    engine::AnimationCurve close({{1, 10, 0, 0}, {1.0005f, 20, 0, 0}});
    Keyframe edit{1.0005f, 99, 2, 3};
    EXPECT_EQ(EditorUtils::AddOrEditKeyFrame(close, edit), 1);
    ASSERT_EQ(close.Length(), 2);
    // The time is replaced too, so the first key moves from 1 to 1.0005 and both keys now share
    // that time. The second keeps its value of 20.
    EXPECT_EQ(close[0], edit);
    EXPECT_FLOAT_EQ(close[1].value, 20);

    // An exact-time key is replaced the same way.
    EXPECT_EQ(EditorUtils::AddOrEditKeyFrame(curve, {1, -4, 0, 0}), 1);
    EXPECT_FLOAT_EQ(curve.Evaluate(1), -4);
    EXPECT_EQ(curve.Length(), 3);
}

TEST(CurveKeys, EvaluateFollowsTheKeysAndClampsOutside) {
    // A key is its time, its value, the incoming slope and the outgoing slope.
    engine::AnimationCurve line({{0, 0, 1, 1}, {2, 2, 1, 1}});
    EXPECT_FLOAT_EQ(line.Evaluate(1), 1);  // tangents of a straight line give the line
    // Outside the keys the curve holds the nearest end value: 0 before the first, 2 after the
    // last.
    EXPECT_FLOAT_EQ(line.Evaluate(-3), 0);
    EXPECT_FLOAT_EQ(line.Evaluate(9), 2);
    engine::AnimationCurve flat({{0, 0, 0, 0}, {1, 1, 0, 0}});
    EXPECT_FLOAT_EQ(flat.Evaluate(0.5f), 0.5f);  // ease in and out meet half-way
    // With flat tangents the curve starts slowly: at a quarter of the way it gives 3/16 - 2/64,
    // about 0.156.
    EXPECT_LT(flat.Evaluate(0.25f), 0.25f);
    // An infinite outgoing slope makes a step: the value stays 3 until the key at 1.
    engine::AnimationCurve step({{0, 3, 0, INFINITY}, {1, 8, 0, 0}});
    EXPECT_FLOAT_EQ(step.Evaluate(0.9f), 3);
    // A key already stands at time 1, so the new one is refused with -1 and the curve stays as it
    // was.
    EXPECT_EQ(step.AddKey(1, 5), -1);
    EXPECT_FLOAT_EQ(engine::AnimationCurve().Evaluate(1), 0);
}

namespace {
// A component that names the members a copy takes over, for the copy test below.
class Tuned : public engine::Component, public engine::CopiesMembers<Tuned> {
  public:
    float gain = 1;
    std::string label;
    // std::tie gives references and not values, so whoever holds the tuple reads and writes the
    // members themselves.
    auto DeclaredMembers() { return std::tie(gain, label); }
};
// Declares no members to copy and serves as the other type in the mismatch checks.
class Plain : public engine::Component {};
}  // namespace

TEST(ComponentCopies, CopiesDeclaredMembersBetweenTheSameType) {
    Testing::TestWorld t;
    engine::GameObject* a = engine::GameObject::Create("a");
    auto* from = a->AddComponent<Tuned>();
    from->gain = 0.25f;
    from->label = "left";
    auto* to = engine::GameObject::Create("b")->AddComponent<Tuned>();
    // The target comes first and the source second; on success the target itself is returned.
    EXPECT_EQ(EditorUtils::GetCopyOf(to, from), to);
    EXPECT_EQ(to->gain, 0.25f);
    EXPECT_EQ(to->label, "left");

    // Another type: nothing copied, nothing returned.
    auto* plain = a->AddComponent<Plain>();
    EXPECT_EQ(EditorUtils::GetCopyOf<Tuned>(plain, from), nullptr);
    // Both arguments pass as the base type here, so the mismatch must be found from the objects'
    // actual types.
    EXPECT_EQ(EditorUtils::GetCopyOf<engine::Component>(to, plain), nullptr);

    engine::GameObject* c = engine::GameObject::Create("c");
    // Adds a new Tuned to the other object and copies the members in one call.
    Tuned* added = EditorUtils::AddComponent(c, from);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->label, "left");
    EXPECT_EQ(c->GetComponent<Tuned>(), added);

    // The game's own copyable components declare theirs.
    auto* spin = a->AddComponent<RotateArbitrary>();
    spin->speed = {1, 2, 3};
    EXPECT_EQ(EditorUtils::AddComponent(c, spin)->speed, engine::Vector3(1, 2, 3));
}

TEST(Gizmo, DiskIsAFlattenedSphereAndTheMatrixIsRestored) {
    Testing::TestWorld t;
    engine::GameObject* go = engine::GameObject::Create("ring");
    go->GetTransform().SetPosition({1, 2, 3});
    engine::Matrix4 before = engine::Matrix4::TRS({5, 0, 0}, {}, {1, 1, 1});
    // A matrix that differs from the default, so that a missing restore would show.
    engine::Gizmos::SetMatrix(before);
    // Taking the spheres empties the list, so the one found later comes from DrawGizmoDisk.
    engine::Gizmos::TakeWireSpheres();
    EditorUtils::DrawGizmoDisk(go->GetTransform(), 2);
    auto spheres = engine::Gizmos::TakeWireSpheres();
    ASSERT_EQ(spheres.size(), 1u);
    EXPECT_FLOAT_EQ(spheres[0].radius, 2);
    // The object stands at (1, 2, 3). The sphere's top is squashed to 2 * GizmoDiskThickness above
    // y 2, while sideways the full radius remains: 1 + 2 = 3.
    engine::Vector3 top = spheres[0].matrix.MultiplyPoint({0, 2, 0});
    engine::Vector3 side = spheres[0].matrix.MultiplyPoint({2, 0, 0});
    EXPECT_NEAR(top.y, 2 + 2 * EditorUtils::GizmoDiskThickness, 1e-5);
    EXPECT_NEAR(side.x, 3, 1e-5);
    // Element 12 holds the x translation, 5 in the matrix set above.
    EXPECT_EQ(engine::Gizmos::GetMatrix().m[12], before.m[12]);
    engine::Gizmos::SetMatrix({});
}

TEST(Pool, SpawnIsLastInFirstOutAndClonesWhenEmpty) {
    Testing::TestWorld t;
    engine::GameObject* templObject = engine::GameObject::Create("bullet");
    auto* templ = templObject->AddComponent<StringList>();
    templ->strings = {"x"};
    // The 4 makes no objects up front: the count of waiting ones starts at 0, and Spawn clones the
    // template when none waits.
    ObjectPool<StringList> pool(templ, 4);
    EXPECT_EQ(pool.InactiveCount(), 0) << "nothing made in advance";

    StringList* a = pool.Spawn();
    StringList* b = pool.Spawn();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(a, templ);
    EXPECT_EQ(a->strings, templ->strings);

    pool.Despawn(a);
    // b went back last, so it comes out first.
    pool.Despawn(b);
    EXPECT_EQ(pool.Spawn(), b);
    EXPECT_EQ(pool.Spawn(), a);

    // Both objects are out at this point. The pool does not look for duplicates, so a counts
    // twice, and the null is ignored.
    pool.Despawn(a);
    pool.Despawn(a);
    pool.Despawn(nullptr);
    EXPECT_EQ(pool.InactiveCount(), 2) << "the same object twice is on the stack twice";

    // One destroyed while it waited is passed over.
    pool.Despawn(b);
    engine::Destroy(&b->GetGameObject());
    // The frame lets the destruction take effect. The stack then holds a, a and the destroyed b on
    // top, so Spawn must skip b and give a.
    t.Frame();
    EXPECT_EQ(pool.Spawn(), a);
}

TEST(Texts, StringListLookups) {
    Testing::TestWorld t;
    auto* list = engine::GameObject::Create("names")->AddComponent<StringList>();
    EXPECT_FALSE(list->Contains("a"));
    list->strings = {"a", "B"};
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ((*list)[1], "B");
    // With two strings the valid indexes are 0 and 1; one past the end and a negative one both
    // throw.
    EXPECT_THROW((*list)[2], std::out_of_range);
    EXPECT_THROW((*list)[-1], std::out_of_range);
    EXPECT_TRUE(list->Contains("B"));
    EXPECT_FALSE(list->Contains("b"));
}

TEST(Behaviours, RotateArbitraryTurnsOnSmoothedFrameTime) {
    Testing::TestWorld t;
    engine::GameObject* go = engine::GameObject::Create("spinner");
    go->AddComponent<RotateArbitrary>()->speed = {0, 90, 0};
    // This first frame comes before the reference angle is read, so the frames measured below run
    // at a steady 0.25 seconds.
    t.Frame(1, 0.25);
    float before = go->GetTransform().LocalEulerAngles().y;
    t.Frame(1, 0.25);  // the smoothed frame time stays 0.25 with steady frames
    // 90 degrees a second for 0.25 seconds is 22.5.
    EXPECT_NEAR(go->GetTransform().LocalEulerAngles().y - before, 22.5, 1e-3);
    t.Frame(3, 0.25);  // a second in all: a quarter turn
    // before is not read again, so the frame above counts too: four frames of 0.25 seconds, 4 *
    // 22.5 = 90.
    EXPECT_NEAR(go->GetTransform().LocalEulerAngles().y - before, 90, 1e-3);
}

namespace {
// Stands in for a renderer: notes the path it was asked for and reports success without writing a
// file.
class FakeCapturer : public engine::ScreenCapturer {
  public:
    bool CaptureScreenshot(const std::string& path) override {
        paths.push_back(path);
        return true;
    }
    std::vector<std::string> paths;
};
}  // namespace

TEST(Behaviours, ScreenshotOnItsKeyNamedAfterGameTime) {
    Testing::TestWorld t;
    auto* shot = engine::GameObject::Create("camera")->AddComponent<Screenshot>();
    EXPECT_EQ(shot->captureKey, engine::KeyCode::Space);
    // The key is moved off its default, so the Space press below can show that the default no
    // longer works.
    shot->captureKey = engine::KeyCode::F12;
    EXPECT_EQ(Screenshot::TimeText(12.5f), "12.5");
    EXPECT_EQ(Screenshot::TimeText(0.1f), "0.1");
    EXPECT_EQ(Screenshot::TimeText(0), "0");

    FakeCapturer capturer;
    // Hands over the address of a local object, so it must be taken back before the test ends.
    engine::ScreenCapture::SetCapturer(&capturer);
    t.Frame(1, 0.25);
    t.Key(engine::KeyCode::Space);
    EXPECT_TRUE(capturer.paths.empty()) << "only the authored key";
    t.Key(engine::KeyCode::F12);  // empty folder: the path starts with "/"
    ASSERT_EQ(capturer.paths.size(), 1u);
    // The expected name is built from the game time after the key was handled, so the test does
    // not depend on how long a key press takes.
    EXPECT_EQ(capturer.paths[0], "/" + Screenshot::TimeText(engine::Time::GetTime()) + ".png");

    shot->FolderPath = "shots";
    engine::Time::SetTimeScale(0);  // paused: two presses at one game time share a name
    t.Key(engine::KeyCode::F12);
    t.Key(engine::KeyCode::F12);
    ASSERT_EQ(capturer.paths.size(), 3u);
    EXPECT_EQ(capturer.paths[1], capturer.paths[2]);
    // rfind with position 0 looks at the start alone, so this checks that the path begins with the
    // folder.
    EXPECT_EQ(capturer.paths[1].rfind("shots/", 0), 0u);
    // Besides releasing the local capturer, this sets up the headless case checked next.
    engine::ScreenCapture::SetCapturer(nullptr);

    engine::LogCapture log;
    t.Key(engine::KeyCode::F12);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "no renderer"), 1)
        << "headless: nothing written, the log says why";
}
