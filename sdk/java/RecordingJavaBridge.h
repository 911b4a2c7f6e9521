#pragma once
// A bridge that plays an Android device of a chosen API level for tests, and records every
// call made through it. It knows the engine player's activity (with its package manager), the
// SDK version, toasts and the maker's utility library com.pellwick.utilslibrary.Utils (whose
// "Vibrate" it records). Classes can be taken away to test the failure paths.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sdk/java/JavaBridge.h"

namespace sdk::java {

class RecordingJavaBridge final : public JavaBridge {
  public:
    explicit RecordingJavaBridge(int sdkInt = 26) : _sdkInt(sdkInt) {}

    // Set-up.
    void SetSdkInt(int sdkInt) { _sdkInt = sdkInt; }
    void RemoveClass(const std::string& name) { _removed.insert(name); }
    void AddInstalledPackage(const std::string& package) { _installed.insert(package); }
    void SetLaunchLookupFails(bool fails) { _lookupFails = fails; }

    std::unique_ptr<JavaClass> FindClass(const std::string& name) override;
    void DefaultVibrate() override;

    // What happened, in order: "FindClass X", "Release X", "GetStatic X.f", "CallStatic X.m(args)",
    // "Call X.m(args)", "DefaultVibrate".
    const std::vector<std::string>& Calls() const { return _calls; }
    int CountCalls(const std::string& prefix) const;
    // (duration, amplitude) of each "Vibrate" on the utility object.
    const std::vector<std::pair<int, int>>& Vibrations() const { return _vibrations; }
    int DefaultVibrations() const { return _defaultVibrations; }
    const std::vector<std::string>& ToastTexts() const { return _toasts; }
    // Class handles found and not yet released.
    int OpenClasses() const { return _open; }
    void ClearCalls() { _calls.clear(); }

  private:
    friend class RecordedClass;
    friend class RecordedObject;
    void Record(std::string call) { _calls.push_back(std::move(call)); }

    int _sdkInt;
    std::set<std::string> _removed, _installed;
    bool _lookupFails = false;
    std::vector<std::string> _calls;
    std::vector<std::pair<int, int>> _vibrations;
    std::vector<std::string> _toasts;
    int _defaultVibrations = 0;
    int _open = 0;
};

}  // namespace sdk::java
