#pragma once
// The bridge on a desktop, where there is no Java runtime. It emulates what the desktop can
// stand in for: the engine player's current activity and android.widget.Toast (LENGTH_SHORT,
// LENGTH_LONG, makeText, show), whose text becomes an on-screen message and a log line. Any
// other class, and any other member of those, fails as a missing Java runtime fails.
#include <functional>

#include "sdk/java/JavaBridge.h"

namespace sdk::java {

class DesktopJavaBridge final : public JavaBridge {
  public:
    std::unique_ptr<JavaClass> FindClass(const std::string& name) override;
    // A desktop has no vibrator; the request is counted, and passed on to the platform's own
    // vibrator where there is one (a phone's browser).
    void DefaultVibrate() override {
        ++_defaultVibrations;
        if (Vibrator()) Vibrator()();
    }
    int DefaultVibrations() const { return _defaultVibrations; }
    static void SetVibrator(std::function<void()> vibrate) { Vibrator() = std::move(vibrate); }

  private:
    static std::function<void()>& Vibrator() {
        static std::function<void()> vibrate;
        return vibrate;
    }
    int _defaultVibrations = 0;
};

// The failure every emulated call gives for what the desktop cannot do.
[[noreturn]] void ThrowNoJavaRuntime(const std::string& what);

// Shared by the desktop and the recording bridges: android.widget.Toast.
std::unique_ptr<JavaClass> MakeToastClass();

}  // namespace sdk::java
