#pragma once
// Device feedback and small helpers: vibration at four strengths through the maker's Android
// utility library (only the strongest, as the platform's default vibration, on devices too old
// for strength control), touch and geometry helpers, and the installed-application check.
#include <cstdint>
#include <string_view>
#include <utility>

#include "core/Singleton.h"
#include "engine/AnimationCurve.h"
#include "engine/Math.h"
#include "sdk/java/JavaBridge.h"

namespace Kelvarro {

enum class VibrationLevel { Flash = 0, Light = 1, Medium = 2, Heavy = 3 };

class Utils : public Singleton<Utils> {
  public:
    static constexpr const char* UtilsLibraryClass = "com.pellwick.utilslibrary.Utils";

    void VibrateFlash();
    void VibrateLight();
    void VibrateMedium();
    void VibrateHeavy();

    // (duration in milliseconds, amplitude 1 to 255) of a level; (0, 0) outside the four.
    static std::pair<int, int> VibrationValues(VibrationLevel level);

    static engine::Color ColorFromUint(uint32_t hex);
    static float LandDistance(engine::Vector3 v1, engine::Vector3 v2);
    static bool NonUIHold();
    static bool NonUITapped();
    static bool TouchReleased();
    static engine::Vector2 TouchPosition();
    // Errors reaching the activity or its package manager are thrown (sdk::java::JavaException).
    static bool IsAppInstalled(std::string_view bundleId);
    // Throws std::out_of_range for a curve without keys.
    static float RandomCurveValue(const engine::AnimationCurve& curve);
    static void SetLayerRecursively(engine::GameObject* go, int layerNumber);

    void Awake() override;
    void OnTriggerEnter(engine::Collider& other) override;

    bool VibrationCustomizable() const { return vibrationCustomizable; }
    // Vibrations asked of the device (the switch on) since the game started, the last, and the
    // frame it was asked on (the world's frame count then).
    int VibrationsAsked() const { return _vibrationsAsked; }
    VibrationLevel LastVibration() const { return _lastVibration; }
    int64_t LastVibrationFrame() const { return _lastVibrationFrame; }
    const sdk::java::JavaObjectPtr& ActivityContext() const { return activityContext; }
    const sdk::java::JavaObjectPtr& Plugin() const { return plugin; }

  private:
    void Vibrate(VibrationLevel level);

    sdk::java::JavaObjectPtr activityContext;
    sdk::java::JavaObjectPtr plugin;
    bool vibrationCustomizable = false;
    int _vibrationsAsked = 0;
    VibrationLevel _lastVibration = VibrationLevel::Flash;
    int64_t _lastVibrationFrame = -1;
};

}  // namespace Kelvarro
