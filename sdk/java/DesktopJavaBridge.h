#pragma once
// The bridge on a desktop, where there is no Java runtime. It emulates what the desktop can
// stand in for: the engine player's current activity, android.widget.Toast (LENGTH_SHORT,
// LENGTH_LONG, makeText, show), whose text becomes an on-screen message and a log line, and the
// maker's vibration library (com.pellwick.utilslibrary.Utils: createInstance, and Vibrate with
// a duration and a strength on the instance) with android.os.Build$VERSION.SDK_INT, so that
// every strength is asked for as on a phone: the bridge records each request and hands its
// duration to the platform's own vibrator where there is one (a phone's browser). Any other
// class, and any other member of those, fails as a missing Java runtime fails.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "sdk/java/JavaBridge.h"

namespace sdk::java {

class DesktopJavaBridge final : public JavaBridge {
  public:
    // The platform's default vibration, in milliseconds.
    static constexpr int DefaultVibrationMs = 400;
    // The Android version the emulated classes answer: one with strength control.
    static constexpr int SdkVersion = 26;

    std::unique_ptr<JavaClass> FindClass(const std::string& name) override;
    // A desktop has no vibrator; the request is counted, and passed on to the platform's own
    // vibrator where there is one (a phone's browser).
    void DefaultVibrate() override {
        ++_defaultVibrations;
        if (Vibrator()) Vibrator()(DefaultVibrationMs);
    }
    int DefaultVibrations() const { return _defaultVibrations; }
    // (duration in milliseconds, strength 1 to 255) of each Vibrate on a library instance.
    const std::vector<std::pair<int, int>>& Vibrations() const { return *_vibrations; }
    // Receives the duration in milliseconds of every vibration asked for.
    static void SetVibrator(std::function<void(int)> vibrate) { Vibrator() = std::move(vibrate); }
    static const std::function<void(int)>& CurrentVibrator() { return Vibrator(); }

  private:
    static std::function<void(int)>& Vibrator() {
        static std::function<void(int)> vibrate;
        return vibrate;
    }
    int _defaultVibrations = 0;
    std::shared_ptr<std::vector<std::pair<int, int>>> _vibrations =
        std::make_shared<std::vector<std::pair<int, int>>>();
};

// The failure every emulated call gives for what the desktop cannot do.
[[noreturn]] void ThrowNoJavaRuntime(const std::string& what);

// Shared by the desktop and the recording bridges: android.widget.Toast.
std::unique_ptr<JavaClass> MakeToastClass();

}  // namespace sdk::java
