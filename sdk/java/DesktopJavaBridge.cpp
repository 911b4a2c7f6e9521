#include "sdk/java/DesktopJavaBridge.h"

#include "engine/Log.h"
#include "sdk/java/Toasts.h"

namespace sdk::java {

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
            static JavaObjectPtr activity = std::make_shared<DesktopActivity>();
            return activity;
        }
        ThrowNoJavaRuntime(_name + "." + field);
    }
    JavaValue CallStatic(const std::string& method, const JavaArgs&) override {
        ThrowNoJavaRuntime(_name + "." + method);
    }

  private:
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
        return JavaObjectPtr(std::make_shared<Toast>(args[1].AsString(), args[2].AsInt()));
    }

  private:
    std::string _name = "android.widget.Toast";
};

}  // namespace

std::unique_ptr<JavaClass> MakeToastClass() {
    return std::make_unique<ToastClass>();
}

std::unique_ptr<JavaClass> DesktopJavaBridge::FindClass(const std::string& name) {
    if (name == PlayerClass) return std::make_unique<PlayerClassHandle>();
    if (name == "android.widget.Toast") return MakeToastClass();
    ThrowNoJavaRuntime("class " + name);
}

}  // namespace sdk::java
