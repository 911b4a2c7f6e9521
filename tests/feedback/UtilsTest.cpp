/*
 * Checks the Utils component and its static helpers without a phone, by putting a recording or
 * desktop bridge where the Java side would be. The vibration tests install a bridge first and only
 * then obtain a Utils, because its set-up reads the plugin and the API level from the bridge in
 * place at that time; what the bridge recorded is compared afterwards. The touch tests push input
 * events into a test world and run a frame before they ask the helpers, since pushed events count
 * from the next frame on. The last test calls the desktop bridge directly and follows its toasts
 * through game time.
 */
#include <gtest/gtest.h>

#include "data/Preference.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "feedback/Utils.h"
#include "sdk/java/DesktopJavaBridge.h"
#include "sdk/java/RecordingJavaBridge.h"
#include "sdk/java/Toasts.h"
#include "tests/support/TestWorld.h"

using namespace Kelvarro;
using sdk::java::RecordingJavaBridge;

namespace {

class UtilsFixture : public ::testing::Test {
  protected:
    // A device of `apiLevel`, installed as the bridge for the rest of the test.
    RecordingJavaBridge& Device(int apiLevel) {
        auto bridge = std::make_unique<RecordingJavaBridge>(apiLevel);
        // Taken before the move below empties `bridge`. The scope owns the object, so references
        // from an earlier Device() call dangle after the next one.
        device = bridge.get();
        scope.reset();  // the previous device goes first, so scopes nest
        // Assignment alone would build the new scope before destroying the old one, hence the
        // reset above.
        scope = std::make_unique<sdk::java::ScopedBridge>(std::move(bridge));
        return *device;
    }
    // The order is part of the expectations: the recorded pairs must come out as {6, 20}, {20,
    // 40}, {40, 100}, {80, 255}.
    void AllVibrations(Utils* u) {
        u->VibrateFlash();
        u->VibrateLight();
        u->VibrateMedium();
        u->VibrateHeavy();
    }

    Testing::TempDataDir data;
    Testing::TestWorld world;
    // Not owned, and null until Device() has been called.
    RecordingJavaBridge* device = nullptr;
    // Declared last, so it is destroyed first: the bridge is taken down while the world and its
    // objects still exist.
    std::unique_ptr<sdk::java::ScopedBridge> scope;
};

using Vibrations = std::vector<std::pair<int, int>>;

}  // namespace

// 26 is the lower bound for custom vibrations; the next test takes 25, just beneath it.
TEST_F(UtilsFixture, ApiLevel26VibratesEachStrengthWithItsTableValues) {
    Device(26);
    Utils* u = Utils::Instance();
    EXPECT_TRUE(u->VibrationCustomizable());
    EXPECT_NE(u->Plugin(), nullptr);
    EXPECT_EQ(device->OpenClasses(), 0) << "every class handle is released after its step";
    EXPECT_EQ(
        device->CountCalls(
            "CallStatic com.pellwick.utilslibrary.Utils.createInstance(android.app.Activity)"),
        1);

    // Medium is asked for once alone and again among the four, so {40, 100} stands twice in the
    // final list of five.
    u->VibrateMedium();
    EXPECT_EQ(device->Vibrations(), (Vibrations{{40, 100}}));
    AllVibrations(u);
    EXPECT_EQ(device->Vibrations(),
              (Vibrations{{40, 100}, {6, 20}, {20, 40}, {40, 100}, {80, 255}}));
    EXPECT_EQ(device->DefaultVibrations(), 0);
    // A level outside the table gives a pair of zeros instead of failing.
    EXPECT_EQ(Utils::VibrationValues(static_cast<VibrationLevel>(7)), std::make_pair(0, 0));
}

// Without custom vibrations a light request is dropped, not replaced by something stronger; heavy
// alone falls back to the default vibration.
TEST_F(UtilsFixture, ApiLevel25HasOnlyTheDefaultVibrationForHeavy) {
    Device(25);
    Utils* u = Utils::Instance();
    EXPECT_FALSE(u->VibrationCustomizable());
    u->VibrateLight();
    EXPECT_TRUE(device->Vibrations().empty());
    EXPECT_EQ(device->DefaultVibrations(), 0);
    u->VibrateHeavy();
    EXPECT_TRUE(device->Vibrations().empty());
    EXPECT_EQ(device->DefaultVibrations(), 1);
}

TEST_F(UtilsFixture, TheVibrationSwitchSilencesAllFourButNotTheContactBuzz) {
    // Both levels are tried because the requests take different routes: custom values on 26, the
    // default vibration on 25. The switch has to stop either one.
    for (int api : {25, 26}) {
        Device(api);
        Preference::Instance()->SetVibrationOn(false);
        engine::GameObject* go = engine::GameObject::Create("utils");
        // Added by hand instead of fetched through Instance(), so that this component sets itself
        // up against the device just installed.
        Utils* u = go->AddComponent<Utils>();
        AllVibrations(u);
        EXPECT_TRUE(device->Vibrations().empty()) << api;
        EXPECT_EQ(device->DefaultVibrations(), 0) << api;

        auto* box = go->AddComponent<engine::BoxCollider>();
        // Called directly, so no physics step is needed to produce a contact. It gives one default
        // vibration on either level, even on 26 where custom ones are available.
        u->OnTriggerEnter(*box);
        EXPECT_EQ(device->DefaultVibrations(), 1) << api;
        engine::Destroy(go);
        world.Frame();
    }
}

// The desktop stands in for the vibration library: every strength is asked for and recorded,
// and its duration reaches the platform's vibrator (a phone's browser); the switch still gates.
TEST_F(UtilsFixture, OnTheDesktopEveryStrengthIsRecordedAndReachesThePlatform) {
    auto desktop = std::make_unique<sdk::java::DesktopJavaBridge>();
    auto* bridge = desktop.get();
    // Installed through a local scope, as Device() makes recording bridges only.
    sdk::java::ScopedBridge installed(std::move(desktop));
    std::vector<int> platform;
    // The vibrator is static and the lambda refers to the local `platform`, so it must be cleared
    // before this test returns.
    sdk::java::DesktopJavaBridge::SetVibrator([&](int ms) { platform.push_back(ms); });
    // Capturing starts before Instance(), so errors logged during set-up are counted too.
    engine::LogCapture log;
    Utils* u = Utils::Instance();
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
    EXPECT_NE(u->ActivityContext(), nullptr) << "the desktop stands in for the activity";
    EXPECT_NE(u->Plugin(), nullptr);
    EXPECT_TRUE(u->VibrationCustomizable());

    AllVibrations(u);
    EXPECT_EQ(bridge->Vibrations(), (Vibrations{{6, 20}, {20, 40}, {40, 100}, {80, 255}}));
    // Only the first number of each pair, the duration in milliseconds, is handed on to the
    // platform.
    EXPECT_EQ(platform, (std::vector<int>{6, 20, 40, 80}));
    EXPECT_EQ(bridge->DefaultVibrations(), 0);
    EXPECT_EQ(u->VibrationsAsked(), 4);
    EXPECT_EQ(u->LastVibration(), VibrationLevel::Heavy);

    Preference::Instance()->SetVibrationOn(false);
    AllVibrations(u);
    EXPECT_EQ(bridge->Vibrations().size(), 4u) << "switched off, nothing is asked";
    // The count stays at four because the switch is consulted before a request is counted.
    EXPECT_EQ(u->VibrationsAsked(), 4);
    sdk::java::DesktopJavaBridge::SetVibrator(nullptr);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0) << "nothing failed";
    // The desktop activity has no package manager, and that exception passes through to the
    // caller.
    EXPECT_THROW(Utils::IsAppInstalled("com.example.game"), sdk::java::JavaException);
}

// Set-up makes the plugin first and reads the version second. Losing the version class therefore
// leaves a plugin without custom vibrations, while losing the plugin class means the version is
// never looked up.
TEST_F(UtilsFixture, AFailedStepEndsTheSetUpThere) {
    Device(30).RemoveClass("android.os.Build$VERSION");
    engine::LogCapture log;
    Utils* u = Utils::Instance();
    EXPECT_NE(u->Plugin(), nullptr);
    EXPECT_FALSE(u->VibrationCustomizable());
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "android.os.Build$VERSION"), 1);

    Device(30).RemoveClass("com.pellwick.utilslibrary.Utils");
    // A second component runs the set-up afresh; the one from Instance() already holds a plugin
    // from the earlier device.
    engine::GameObject* go = engine::GameObject::Create("utils");
    Utils* second = go->AddComponent<Utils>();
    EXPECT_EQ(second->Plugin(), nullptr);
    EXPECT_EQ(device->CountCalls("FindClass android.os.Build$VERSION"), 0)
        << "later steps do not run";
}

TEST_F(UtilsFixture, InstalledAppsAskThePackageManager) {
    RecordingJavaBridge& d = Device(26);
    d.AddInstalledPackage("com.pellwick.other");
    EXPECT_FALSE(Utils::IsAppInstalled(""));
    EXPECT_TRUE(d.Calls().empty()) << "an empty id never reaches Android";
    EXPECT_TRUE(Utils::IsAppInstalled("com.pellwick.other"));
    EXPECT_FALSE(Utils::IsAppInstalled("com.pellwick.absent"));
    EXPECT_EQ(
        d.CountCalls(
            "Call "
            "android.content.pm.PackageManager.getLaunchIntentForPackage(\"com.pellwick.absent\")"),
        1);
    // A failing lookup reads as "not installed", even for a package that is there. A missing
    // player class, tested next, is not swallowed and throws.
    d.SetLaunchLookupFails(true);
    EXPECT_FALSE(Utils::IsAppInstalled("com.pellwick.other"));
    d.RemoveClass(sdk::java::PlayerClass);
    EXPECT_THROW(Utils::IsAppInstalled("com.pellwick.other"), sdk::java::JavaException);
}

TEST(UtilsHelpers, ColourAndGroundDistance) {
    // Read as 0xRRGGBB: FF gives red 1, 80 gives green 128/255, and 00 gives blue 0. Alpha is 1
    // whatever the top byte holds.
    engine::Color c = Utils::ColorFromUint(0x00FF8000u);
    EXPECT_EQ(c, engine::Color(1.0f, 128.0f / 255.0f, 0.0f, 1.0f));
    EXPECT_EQ(Utils::ColorFromUint(0xABFF8000u), c) << "the top byte is not alpha";
    // Height is left out: the steps of 3 along x and 4 along z give 5, and the drop of 7 in y does
    // not count.
    EXPECT_FLOAT_EQ(Utils::LandDistance({0, 5, 0}, {3, -2, 4}), 5.0f);
}

TEST(UtilsHelpers, TouchStates) {
    Testing::TestWorld t;
    bool overUi = false;
    // The hook refers to `overUi`, so flipping the variable later changes the answer at once,
    // without another frame.
    t.World().GetInput().uiAtPosition = [&](engine::Vector2) { return overUi; };
    EXPECT_FALSE(Utils::NonUITapped());
    EXPECT_FALSE(Utils::NonUIHold());
    t.World().GetInput().Push({engine::InputEvent::Kind::TouchDown, {10, 20}, 3});
    t.Frame();
    EXPECT_TRUE(Utils::NonUITapped());
    EXPECT_TRUE(Utils::NonUIHold());
    EXPECT_EQ(Utils::TouchPosition(), engine::Vector2(10, 20));
    t.Frame();
    EXPECT_FALSE(Utils::NonUITapped()) << "only the first frame of a touch is a tap";
    EXPECT_TRUE(Utils::NonUIHold());
    overUi = true;
    EXPECT_FALSE(Utils::NonUIHold());
    EXPECT_FALSE(Utils::TouchReleased());
    t.World().GetInput().Push({engine::InputEvent::Kind::TouchUp, {10, 20}, 3});
    t.Frame();
    // The release is reported in the frame that handles the lift.
    EXPECT_TRUE(Utils::TouchReleased());
    EXPECT_FALSE(Utils::NonUIHold());
}

// The touch helpers ask about the first touch's own finger, not the primary pointer: the two part
// once the first finger lifts while another stays down, or when a mouse and a finger are both in
// use.
namespace {

using engine::InputEvent;

class TouchOverUi : public ::testing::Test {
  protected:
    TouchOverUi() {
        world.World().SetScreenSize(1080, 1920);
        engine::GameObject* canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        // A gauge in the top-left corner: (0, 1820) to (200, 1920) on this screen.
        engine::GameObject* gauge = engine::GameObject::Create("Gauge", &canvas->GetTransform());
        // The canvas is drawn at twice its units on this screen: from the corner (0, 1920) the
        // centre lies at (100, 1870), and 100 by 50 becomes 200 by 100.
        engine::ui::Place(*gauge).Anchored({0, 1}, {100, 50}, {50, -25});
        gauge->AddComponent<engine::Image>();
        engine::UiSystem::Of(world.World());
    }
    // Pointer events leave out `finger`, which matters for touches only.
    void Push(InputEvent::Kind kind, engine::Vector2 at, int finger = 0) {
        world.World().GetInput().Push({kind, at, finger});
    }

    Testing::TestWorld world;
    const engine::Vector2 onGauge{50, 1900};
    const engine::Vector2 inTheOpen{540, 960};
};

}  // namespace

TEST_F(TouchOverUi, TheSecondFingerLeftAloneIsJudgedWhereItIs) {
    // The first finger is the primary pointer, out in the open; a second one rests on the gauge.
    Push(InputEvent::Kind::TouchDown, inTheOpen, 0);
    // Touches and the pointer are separate streams here, so the first finger's role as primary
    // pointer has to be pushed as well.
    Push(InputEvent::Kind::PointerDown, inTheOpen);
    Push(InputEvent::Kind::TouchDown, onGauge, 1);
    world.Frame();
    EXPECT_TRUE(Utils::NonUITapped());
    EXPECT_TRUE(Utils::NonUIHold());

    Push(InputEvent::Kind::TouchUp, inTheOpen, 0);
    Push(InputEvent::Kind::PointerUp, inTheOpen);
    // In this frame the lifted finger is still the first touch, which is why a release is seen;
    // one frame later it has left the list.
    world.Frame();
    EXPECT_TRUE(Utils::TouchReleased());
    EXPECT_FALSE(Utils::NonUIHold());

    // The finger on the gauge is first now; the pointer stayed where the first one lifted.
    world.Frame();
    // Fatal on failure, because the next line reads touch 0.
    ASSERT_EQ(engine::Input::TouchCount(), 1);
    EXPECT_EQ(engine::Input::GetTouch(0).fingerId, 1);
    EXPECT_FALSE(engine::Input::IsPointerOverUi());
    EXPECT_FALSE(Utils::NonUIHold()) << "the touch that is first is over the gauge";
}

TEST_F(TouchOverUi, ATapIsJudgedByItsFingerNotByTheMouse) {
    Push(InputEvent::Kind::PointerMove, inTheOpen);
    Push(InputEvent::Kind::TouchDown, onGauge, 3);
    world.Frame();
    EXPECT_FALSE(Utils::NonUITapped());
    EXPECT_FALSE(Utils::NonUIHold());
    Push(InputEvent::Kind::TouchUp, onGauge, 3);
    // Two frames: one reports the lift, the next drops the touch, so that finger 4 is first below.
    world.Frame(2);

    Push(InputEvent::Kind::PointerMove, onGauge);
    Push(InputEvent::Kind::TouchDown, inTheOpen, 4);
    world.Frame();
    // The mirror image of the first half: the mouse is over the gauge while the finger is not, and
    // the tap still counts.
    EXPECT_TRUE(engine::Input::IsPointerOverUi());
    EXPECT_TRUE(Utils::NonUITapped());
    EXPECT_TRUE(Utils::NonUIHold());
    EXPECT_FALSE(engine::Input::IsPointerOverUi(9)) << "no touch has that finger";
}

TEST(UtilsHelpers, CurvesAndLayers) {
    Testing::TestWorld t;
    // Each key starts with its time and then its value, so the curve runs from 10 to 30 between
    // times 1 and 3.
    engine::AnimationCurve curve({{1, 10, 0, 0}, {3, 30, 0, 0}});
    // The draw is random, so only its bounds are checked, over many tries.
    for (int i = 0; i < 50; ++i) {
        float v = Utils::RandomCurveValue(curve);
        EXPECT_GE(v, 10.0f);
        EXPECT_LE(v, 30.0f);
    }
    // A single key leaves no span to draw from and gives its own value; a curve without keys
    // throws.
    EXPECT_FLOAT_EQ(Utils::RandomCurveValue(engine::AnimationCurve({{2, 7, 0, 0}})), 7.0f);
    EXPECT_THROW(Utils::RandomCurveValue(engine::AnimationCurve()), std::out_of_range);

    engine::GameObject* root = engine::GameObject::Create("root");
    engine::GameObject* child = engine::GameObject::Create("child", &root->GetTransform());
    engine::GameObject* grandchild =
        engine::GameObject::Create("grandchild", &child->GetTransform());
    child->SetActive(false);
    Utils::SetLayerRecursively(root, 9);
    EXPECT_EQ(root->Layer(), 9);
    EXPECT_EQ(child->Layer(), 9);
    EXPECT_EQ(grandchild->Layer(), 9) << "inactive branches too";
}

TEST(DesktopBridge, ToastsBecomeOnScreenMessagesAndLogLines) {
    Testing::TestWorld t;
    // Toasts are static and outlive a test, so leftovers would otherwise be shown first.
    sdk::java::Toasts::Clear();
    sdk::java::DesktopJavaBridge bridge;
    engine::LogCapture log;
    auto toast = bridge.FindClass("android.widget.Toast");
    int shortLength = toast->GetStatic("LENGTH_SHORT").AsInt();
    auto activity =
        bridge.FindClass(sdk::java::PlayerClass)->GetStatic("currentActivity").AsObject();
    // makeText only builds the toast; show queues it. The second waits behind the first instead of
    // replacing it.
    toast->CallStatic("makeText", {activity, "No internet connection", shortLength})
        .AsObject()
        ->Call("show");
    toast->CallStatic("makeText", {activity, "Video failed to show. Please retry", shortLength})
        .AsObject()
        ->Call("show");
    EXPECT_EQ(log.Count("Toast: No internet connection"), 1);

    auto now = sdk::java::Toasts::Current();
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(now->text, "No internet connection");
    t.Frame(1, 2.1);  // a short toast lasts two seconds, then the next one shows
    now = sdk::java::Toasts::Current();
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(now->text, "Video failed to show. Please retry");
    // Another 2.1 seconds outlast the second toast as well, and the queue is empty.
    t.Frame(1, 2.1);
    EXPECT_FALSE(sdk::java::Toasts::Current().has_value());

    EXPECT_EQ(bridge.FindClass("android.os.Build$VERSION")->GetStatic("SDK_INT").AsInt(),
              sdk::java::DesktopJavaBridge::SdkVersion);
    // What the desktop does not offer throws at once, be it a class, a method or a static field.
    EXPECT_THROW(bridge.FindClass("android.os.Vibrator"), sdk::java::JavaException);
    EXPECT_THROW(activity->Call("getPackageManager"), sdk::java::JavaException);
    EXPECT_THROW(toast->GetStatic("LENGTH_FOREVER"), sdk::java::JavaException);
}
