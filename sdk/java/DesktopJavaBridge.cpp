/*
 * Answers Java-style calls with plain C++ objects. FindClass picks a class handle by its exact
 * name, the handle's GetStatic or CallStatic yields an int or an object, and Call on that object
 * does the work: showing a toast or recording a vibration. Names and argument counts that no
 * branch accepts end in ThrowNoJavaRuntime, so callers meet a JavaException just as they would for
 * a missing class. Vibrations go to a list shared between the bridge, its class handles and the
 * instances they create.
 */
#include "sdk/java/DesktopJavaBridge.h"

#include "engine/Log.h"
#include "sdk/java/Toasts.h"

namespace sdk::java {

// Does not return, which is why callers can use it as the last statement of a function with a
// result, or as a guard before the real work.
void ThrowNoJavaRuntime(const std::string& what) {
    throw JavaException("JNI: no Java runtime on this platform (" + what + ")");
}

namespace {

class DesktopActivity final : public JavaObject {
  public:
    std::string ClassName() const override { return "android.app.Activity"; }
    JavaValue Call(const std::string& method, const JavaArgs&) override {
        ThrowNoJavaRuntime("android.app.Activity." + method);
    }
};

class PlayerClassHandle final : public JavaClass {
  public:
    const std::string& Name() const override { return _name; }
    JavaValue GetStatic(const std::string& field) override {
        if (field == "currentActivity") {
            // One activity for the whole program, made on the first read: each later read gives
            // the same object, even through another class handle.
            static JavaObjectPtr activity = std::make_shared<DesktopActivity>();
            return activity;
        }
        ThrowNoJavaRuntime(_name + "." + field);
    }
    JavaValue CallStatic(const std::string& method, const JavaArgs&) override {
        ThrowNoJavaRuntime(_name + "." + method);
    }

  private:
    // Kept as a std::string because Name() returns a reference, which needs an object that lives
    // as long as the handle.
    std::string _name = PlayerClass;
};

class Toast final : public JavaObject {
  public:
    Toast(std::string text, int length) : _text(std::move(text)), _length(length) {}
    std::string ClassName() const override { return "android.widget.Toast"; }
    JavaValue Call(const std::string& method, const JavaArgs&) override {
        if (method != "show") ThrowNoJavaRuntime("android.widget.Toast." + method);
        engine::Log::Info("Toast: " + _text);
        Toasts::Show(_text, _length);
        return {};
    }

  private:
    std::string _text;
    int _length;
};

class ToastClass final : public JavaClass {
  public:
    const std::string& Name() const override { return _name; }
    JavaValue GetStatic(const std::string& field) override {
        if (field == "LENGTH_SHORT") return Toasts::LengthShort;
        if (field == "LENGTH_LONG") return Toasts::LengthLong;
        ThrowNoJavaRuntime(_name + "." + field);
    }
    JavaValue CallStatic(const std::string& method, const JavaArgs& args) override {
        // makeText(Context context, CharSequence text, int duration)
        if (method != "makeText" || args.size() != 3) ThrowNoJavaRuntime(_name + "." + method);
        // The context in args[0] is not looked at. AsString and AsInt throw JavaException on a
        // wrong type, so a null text fails here and not later in show.
        return JavaObjectPtr(std::make_shared<Toast>(args[1].AsString(), args[2].AsInt()));
    }

  private:
    std::string _name = "android.widget.Toast";
};

// The maker's vibration library: an instance vibrates for a duration at a strength.
class DesktopVibrator final : public JavaObject {
  public:
    // Shares ownership of the list, so an instance still held after its class handle or the bridge
    // is gone can record into it.
    explicit DesktopVibrator(std::shared_ptr<std::vector<std::pair<int, int>>> log)
        : _log(std::move(log)) {}
    std::string ClassName() const override { return "com.pellwick.utilslibrary.Utils"; }
    JavaValue Call(const std::string& method, const JavaArgs& args) override {
        if (method != "Vibrate" || args.size() != 2) ThrowNoJavaRuntime(ClassName() + "." + method);
        // Both arguments are converted before anything is recorded: a wrong type throws and leaves
        // the list unchanged.
        const int duration = args[0].AsInt(), strength = args[1].AsInt();
        _log->emplace_back(duration, strength);
        // Only the duration is passed on. Vibrate with 30 and 120 records the pair (30, 120) and
        // calls the platform's function, if one is set, with 30.
        if (const auto& vibrate = DesktopJavaBridge::CurrentVibrator()) vibrate(duration);
        return {};
    }

  private:
    std::shared_ptr<std::vector<std::pair<int, int>>> _log;
};

class VibratorClass final : public JavaClass {
  public:
    explicit VibratorClass(std::shared_ptr<std::vector<std::pair<int, int>>> log)
        : _log(std::move(log)) {}
    const std::string& Name() const override { return _name; }
    JavaValue GetStatic(const std::string& field) override {
        ThrowNoJavaRuntime(_name + "." + field);
    }
    JavaValue CallStatic(const std::string& method, const JavaArgs& args) override {
        // createInstance(Activity activity)
        if (method != "createInstance" || args.size() != 1)
            ThrowNoJavaRuntime(_name + "." + method);
        return JavaObjectPtr(std::make_shared<DesktopVibrator>(_log));
    }

  private:
    std::string _name = "com.pellwick.utilslibrary.Utils";
    std::shared_ptr<std::vector<std::pair<int, int>>> _log;
};

class VersionClass final : public JavaClass {
  public:
    const std::string& Name() const override { return _name; }
    JavaValue GetStatic(const std::string& field) override {
        // Becomes a JavaValue holding the int 26, so callers read it with AsInt; AsString would
        // throw.
        if (field == "SDK_INT") return DesktopJavaBridge::SdkVersion;
        ThrowNoJavaRuntime(_name + "." + field);
    }
    JavaValue CallStatic(const std::string& method, const JavaArgs&) override {
        ThrowNoJavaRuntime(_name + "." + method);
    }

  private:
    std::string _name = "android.os.Build$VERSION";
};

}  // namespace

std::unique_ptr<JavaClass> MakeToastClass() {
    return std::make_unique<ToastClass>();
}

std::unique_ptr<JavaClass> DesktopJavaBridge::FindClass(const std::string& name) {
    if (name == PlayerClass) return std::make_unique<PlayerClassHandle>();
    if (name == "android.widget.Toast") return MakeToastClass();
    // Each handle gets the same list, so requests from different instances end up together, in
    // call order, in Vibrations().
    if (name == "com.pellwick.utilslibrary.Utils")
        return std::make_unique<VibratorClass>(_vibrations);
    if (name == "android.os.Build$VERSION") return std::make_unique<VersionClass>();
    ThrowNoJavaRuntime("class " + name);
}

}  // namespace sdk::java
