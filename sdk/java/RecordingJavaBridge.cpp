/*
 * Answers a fixed set of class, field and method names, and logs each request before deciding
 * whether it can be answered. FindClass hands out a RecordedClass, whose statics yield
 * RecordedObjects; these answer from handlers that store vibrations and toast texts in the bridge.
 * Names outside the set fail with a JavaException worded like the JVM's own errors. Both helper
 * classes and their handlers point back to the bridge without owning it, so the bridge must
 * outlive every handle and object obtained through it.
 */
#include "sdk/java/RecordingJavaBridge.h"

#include <functional>

namespace sdk::java {

namespace {
std::string ArgList(const JavaArgs& args) {
    std::string out;
    for (size_t i = 0; i < args.size(); ++i) out += (i ? ", " : "") + args[i].Describe();
    return out;
}

[[noreturn]] void NotFound(const std::string& what) {
    throw JavaException("java.lang.NoSuchMethodError: " + what);
}
}  // namespace

// An object whose methods are answered by a table of handlers.
class RecordedObject final : public JavaObject {
  public:
    using Handler = std::function<JavaValue(const JavaArgs&)>;
    RecordedObject(RecordingJavaBridge& bridge, std::string className)
        : _bridge(bridge), _className(std::move(className)) {}
    // Handlers are searched in the order they were added, so for a name registered twice the first
    // one answers.
    void On(std::string method, Handler h) {
        _handlers.emplace_back(std::move(method), std::move(h));
    }

    std::string ClassName() const override { return _className; }
    JavaValue Call(const std::string& method, const JavaArgs& args) override {
        // Recorded before the lookup, so a call that ends in an exception still shows in the log.
        _bridge.Record("Call " + _className + "." + method + "(" + ArgList(args) + ")");
        for (auto& [name, h] : _handlers)
            if (name == method) return h(args);
        NotFound(_className + "." + method);
    }

  private:
    RecordingJavaBridge& _bridge;
    std::string _className;
    std::vector<std::pair<std::string, Handler>> _handlers;
};

class RecordedClass final : public JavaClass {
  public:
    RecordedClass(RecordingJavaBridge& bridge, std::string name)
        : _bridge(bridge), _name(std::move(name)) {
        // Pairs with the decrement in the destructor. FindClass builds a handle only after its
        // checks, so a refused lookup leaves the count alone.
        ++_bridge._open;
    }
    ~RecordedClass() override {
        --_bridge._open;
        _bridge.Record("Release " + _name);
    }
    const std::string& Name() const override { return _name; }

    JavaValue GetStatic(const std::string& field) override {
        _bridge.Record("GetStatic " + _name + "." + field);
        if (_name == PlayerClass && field == "currentActivity") return Activity();
        // Read at each call, so a later SetSdkInt shows even through a handle already held.
        if (_name == "android.os.Build$VERSION" && field == "SDK_INT") return _bridge._sdkInt;
        if (_name == "android.widget.Toast" && field == "LENGTH_SHORT") return 0;
        if (_name == "android.widget.Toast" && field == "LENGTH_LONG") return 1;
        throw JavaException("java.lang.NoSuchFieldError: " + _name + "." + field);
    }

    JavaValue CallStatic(const std::string& method, const JavaArgs& args) override {
        _bridge.Record("CallStatic " + _name + "." + method + "(" + ArgList(args) + ")");
        if (_name == "com.pellwick.utilslibrary.Utils" && method == "createInstance" &&
            args.size() == 1) {
            auto plugin = std::make_shared<RecordedObject>(_bridge, _name);
            RecordingJavaBridge* bridge = &_bridge;
            // The handler captures the bridge, not this class: the plugin object may be called
            // after the class handle was released.
            plugin->On("Vibrate", [bridge](const JavaArgs& a) {
                if (a.size() != 2)
                    NotFound("Vibrate with " + std::to_string(a.size()) + " arguments");
                bridge->_vibrations.emplace_back(a[0].AsInt(), a[1].AsInt());
                return JavaValue{};
            });
            return JavaObjectPtr(plugin);
        }
        if (_name == "android.widget.Toast" && method == "makeText" && args.size() == 3) {
            auto toast = std::make_shared<RecordedObject>(_bridge, _name);
            RecordingJavaBridge* bridge = &_bridge;
            std::string text = args[1].AsString();
            // The text is fixed at makeText but lands in the bridge's list only when show runs; a
            // second show on the same object adds it again.
            toast->On("show", [bridge, text](const JavaArgs&) {
                bridge->_toasts.push_back(text);
                return JavaValue{};
            });
            return JavaObjectPtr(toast);
        }
        NotFound(_name + "." + method);
    }

  private:
    JavaObjectPtr Activity() {
        auto activity = std::make_shared<RecordedObject>(_bridge, "android.app.Activity");
        RecordingJavaBridge* bridge = &_bridge;
        activity->On("getPackageManager", [bridge](const JavaArgs&) {
            auto pm =
                std::make_shared<RecordedObject>(*bridge, "android.content.pm.PackageManager");
            pm->On("getLaunchIntentForPackage", [bridge](const JavaArgs& a) -> JavaValue {
                // Checked first, so the simulated failure also hits installed packages. Without
                // it, a package that is not installed gives an empty value rather than an
                // exception.
                if (bridge->_lookupFails)
                    throw JavaException("java.lang.SecurityException: lookup refused");
                if (a.size() == 1 && bridge->_installed.count(a[0].AsString()))
                    return JavaObjectPtr(
                        std::make_shared<RecordedObject>(*bridge, "android.content.Intent"));
                return JavaValue{};
            });
            return JavaValue(JavaObjectPtr(pm));
        });
        return activity;
    }

    RecordingJavaBridge& _bridge;
    std::string _name;
};

std::unique_ptr<JavaClass> RecordingJavaBridge::FindClass(const std::string& name) {
    Record("FindClass " + name);
    static const std::set<std::string> known = {PlayerClass, "android.os.Build$VERSION",
                                                "android.widget.Toast",
                                                "com.pellwick.utilslibrary.Utils"};
    // A removed class fails exactly like an unknown one, and leaves a "FindClass" entry in the log
    // with no "Release" to match.
    if (!known.count(name) || _removed.count(name))
        throw JavaException("java.lang.ClassNotFoundException: " + name);
    return std::make_unique<RecordedClass>(*this, name);
}

void RecordingJavaBridge::DefaultVibrate() {
    Record("DefaultVibrate");
    ++_defaultVibrations;
}

// Matches from the first character only: "Call " with its space counts object calls alone, while
// "Call" also takes in the "CallStatic" entries. An empty prefix counts the whole log.
int RecordingJavaBridge::CountCalls(const std::string& prefix) const {
    int n = 0;
    for (auto& c : _calls)
        if (c.rfind(prefix, 0) == 0) ++n;
    return n;
}

}  // namespace sdk::java
