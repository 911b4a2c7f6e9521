/*
 * Sends vibration requests to a Java library object and gives static answers about touches,
 * colours, distances, curves, layers and installed applications. Awake has to run before the
 * strength calls can do anything useful: it fetches the activity, the library object and the flag
 * for strength control. The four strength calls test the player's switch and that flag, then hand
 * over to Vibrate, which records the request and calls Java. The static helpers use none of this
 * state.
 */
#include "feedback/Utils.h"

#include <stdexcept>

#include "data/Preference.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"

namespace Kelvarro {

namespace {
// Without a Preference instance the switch reads as off, so a request at shutdown is dropped.
bool VibrationOn() {
    Preference* p = Preference::Instance();
    return p && p->VibrationOn();
}

void SetLayerTree(engine::GameObject& go, int layer) {
    go.SetLayer(layer);
    for (auto& child : go.GetTransform().Children()) SetLayerTree(*child, layer);
}
}  // namespace

void Utils::Awake() {
    using namespace sdk::java;
    // Each step opens its class and lets it go before the next; a failure ends the set-up
    // there and leaves the later fields as they are (no strength control, no plugin).
    try {
        {
            auto player = Bridge().FindClass(PlayerClass);
            activityContext = player->GetStatic("currentActivity").AsObject();
        }
        {
            auto library = Bridge().FindClass(UtilsLibraryClass);
            // The library object is built from the activity, so the activity step must come first.
            plugin = library->CallStatic("createInstance", {activityContext}).AsObject();
        }
        {
            auto version = Bridge().FindClass("android.os.Build$VERSION");
            // API level 26 brought vibration with an amplitude: 25 gives false, 26 gives true.
            // While this is false the three weaker strengths do nothing.
            vibrationCustomizable = version->GetStatic("SDK_INT").AsInt() > 25;
        }
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Utils: ") + e.what());
    }
}

std::pair<int, int> Utils::VibrationValues(VibrationLevel level) {
    switch (level) {
        case VibrationLevel::Flash:
            return {6, 20};
        case VibrationLevel::Light:
            return {20, 40};
        case VibrationLevel::Medium:
            return {40, 100};
        case VibrationLevel::Heavy:
            return {80, 255};
    }
    return {0, 0};
}

void Utils::Vibrate(VibrationLevel level) {
    // Recorded before the Java call, so a request that then fails still counts.
    ++_vibrationsAsked;
    _lastVibration = level;
    engine::World* world = engine::World::CurrentOrNull();
    _lastVibrationFrame = world ? world->GetTime().frameCount : -1;
    auto [duration, amplitude] = VibrationValues(level);
    // A Java failure is the device's problem, never the game's: it is logged and play goes on.
    try {
        // Thrown to the handler just below, so a missing library object is logged like a failed
        // call. It is also null when Awake stopped early.
        if (!plugin) throw sdk::java::JavaException("the vibration library returned no object");
        plugin->Call("Vibrate", {duration, amplitude});
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Utils: ") + e.what());
    }
}

void Utils::VibrateFlash() {
    if (VibrationOn() && vibrationCustomizable) Vibrate(VibrationLevel::Flash);
}
void Utils::VibrateLight() {
    if (VibrationOn() && vibrationCustomizable) Vibrate(VibrationLevel::Light);
}
void Utils::VibrateMedium() {
    if (VibrationOn() && vibrationCustomizable) Vibrate(VibrationLevel::Medium);
}
void Utils::VibrateHeavy() {
    if (!VibrationOn()) return;
    if (vibrationCustomizable) {
        Vibrate(VibrationLevel::Heavy);
    } else {
        ++_vibrationsAsked;
        _lastVibration = VibrationLevel::Heavy;
        sdk::java::Bridge().DefaultVibrate();
    }
}

void Utils::OnTriggerEnter(engine::Collider& /*other*/) {
    sdk::java::Bridge().DefaultVibrate();
}

// Reads 0xRRGGBB and ignores the top byte; alpha is always 1. For example 0xFF8000 gives red 1,
// green 128/255 (about 0.5) and blue 0.
engine::Color Utils::ColorFromUint(uint32_t hex) {
    float r = static_cast<float>((hex >> 16) & 0xFF) / 255.0f;
    float g = static_cast<float>((hex >> 8) & 0xFF) / 255.0f;
    float b = static_cast<float>(hex & 0xFF) / 255.0f;
    return {r, g, b, 1.0f};
}

// Distance over the ground, with height ignored: (0, 5, 0) and (3, 9, 4) are 5 apart. The vectors
// are copies, so the caller's stay unchanged.
float Utils::LandDistance(engine::Vector3 v1, engine::Vector3 v2) {
    v1.y = 0;
    v2.y = 0;
    return engine::Vector3::Distance(v1, v2);
}

bool Utils::NonUIHold() {
    if (engine::Input::TouchCount() < 1) return false;
    engine::Touch t = engine::Input::GetTouch(0);
    if (t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled)
        return false;
    // The first touch's own finger: after the first finger lifts, the primary pointer no
    // longer follows the touch that is now first.
    return !engine::Input::IsPointerOverUi(t.fingerId);
}

// True only in the phase where the first touch begins, whereas NonUIHold stays true until it ends
// or is cancelled.
bool Utils::NonUITapped() {
    if (engine::Input::TouchCount() < 1) return false;
    engine::Touch t = engine::Input::GetTouch(0);
    return t.phase == engine::TouchPhase::Began && !engine::Input::IsPointerOverUi(t.fingerId);
}

bool Utils::TouchReleased() {
    if (engine::Input::TouchCount() < 1) return false;
    auto phase = engine::Input::GetTouch(0).phase;
    return phase == engine::TouchPhase::Ended || phase == engine::TouchPhase::Canceled;
}

// Needs at least one touch; the count is not checked here.
engine::Vector2 Utils::TouchPosition() {
    return engine::Input::GetTouch(0).position;
}

bool Utils::IsAppInstalled(std::string_view bundleId) {
    using namespace sdk::java;
    if (bundleId.empty()) return false;
    JavaObjectPtr activity;
    {
        // Looked up afresh rather than taken from activityContext, so this static call does not
        // depend on Awake.
        auto player = Bridge().FindClass(PlayerClass);
        activity = player->GetStatic("currentActivity").AsObject();
    }
    if (!activity) throw JavaException("Utils: no current activity");
    JavaObjectPtr packageManager = activity->Call("getPackageManager").AsObject();
    if (!packageManager) throw JavaException("Utils: the activity has no package manager");
    try {
        // Android returns null for a package with no launchable activity too, so such a package
        // counts as not installed.
        return !packageManager->Call("getLaunchIntentForPackage", {std::string(bundleId)}).IsNull();
    } catch (const std::exception&) {
        return false;
    }
}

float Utils::RandomCurveValue(const engine::AnimationCurve& curve) {
    if (curve.Length() < 1) throw std::out_of_range("RandomCurveValue: the curve has no keys");
    // The time is drawn at random, not the value, so the curve's shape decides which values are
    // likely. With a single key both bounds are equal.
    float first = curve[0].time, last = curve[curve.Length() - 1].time;
    return curve.Evaluate(engine::Random::Range(first, last));
}

void Utils::SetLayerRecursively(engine::GameObject* go, int layerNumber) {
    if (go) SetLayerTree(*go, layerNumber);
}

}  // namespace Kelvarro
