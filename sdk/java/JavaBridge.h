#pragma once
// The bridge to Android's Java classes and objects: static fields and methods of a class,
// methods of an object, Java ints and strings. On a phone it would sit on JNI; on the desktop
// (DesktopJavaBridge) it emulates the few classes that have a desktop equivalent and fails
// everywhere else as an absent Java runtime fails. Tests install a RecordingJavaBridge.
//
// Every failure (no runtime, class, field or method not found, a Java exception) is thrown as
// JavaException.
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace sdk::java {

class JavaObject;
using JavaObjectPtr = std::shared_ptr<JavaObject>;

class JavaException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A value crossing the bridge: nothing (void or a null object), a Java int, a string or an
// object.
class JavaValue {
  public:
    JavaValue() = default;
    JavaValue(int value) : _v(value) {}
    JavaValue(std::string value) : _v(std::move(value)) {}
    JavaValue(const char* value) : _v(std::string(value)) {}
    JavaValue(JavaObjectPtr value) : _v(std::move(value)) {}

    bool IsNull() const;
    int AsInt() const;                    // throws when not an int
    const std::string& AsString() const;  // throws when not a string
    JavaObjectPtr AsObject() const;       // null for nothing; throws for an int or a string
    std::string Describe() const;         // for logs and recordings

  private:
    std::variant<std::monostate, int, std::string, JavaObjectPtr> _v;
};

using JavaArgs = std::vector<JavaValue>;

class JavaObject {
  public:
    virtual ~JavaObject() = default;
    virtual std::string ClassName() const = 0;
    virtual JavaValue Call(const std::string& method, const JavaArgs& args = {}) = 0;
};

// A class handle. It is released when destroyed; callers keep it only for one step.
class JavaClass {
  public:
    virtual ~JavaClass() = default;
    virtual const std::string& Name() const = 0;
    virtual JavaValue GetStatic(const std::string& field) = 0;
    virtual JavaValue CallStatic(const std::string& method, const JavaArgs& args = {}) = 0;
};

class JavaBridge {
  public:
    virtual ~JavaBridge() = default;
    // Throws JavaException when the class (or the runtime) is missing.
    virtual std::unique_ptr<JavaClass> FindClass(const std::string& name) = 0;
    // The platform's own short vibration (not a Java call in the game's code).
    virtual void DefaultVibrate() = 0;
};

// The engine's Android player class, whose static field "currentActivity" is the activity.
inline constexpr const char* PlayerClass = "org.kelvarro.engine.GamePlayer";

// The bridge in use: the desktop one unless a test or a port installed another.
JavaBridge& Bridge();
void SetBridge(std::unique_ptr<JavaBridge> bridge);

// Installs a bridge for one scope (a test) and puts the previous one back.
class ScopedBridge {
  public:
    explicit ScopedBridge(std::unique_ptr<JavaBridge> bridge);
    ~ScopedBridge();
    ScopedBridge(const ScopedBridge&) = delete;
    ScopedBridge& operator=(const ScopedBridge&) = delete;

  private:
    std::unique_ptr<JavaBridge> _previous;
};

}  // namespace sdk::java
