/*
 * Implements the checked reads of a JavaValue and the single slot that holds the bridge in use. A
 * read of the wrong type throws a JavaException worded like Java's cast error, with the value's
 * description in it.
 */
#include "sdk/java/JavaBridge.h"

#include "sdk/java/DesktopJavaBridge.h"

namespace sdk::java {

bool JavaValue::IsNull() const {
    if (std::holds_alternative<std::monostate>(_v)) return true;
    // An object value can hold a null pointer, which counts as null just like an empty value.
    if (auto* o = std::get_if<JavaObjectPtr>(&_v)) return *o == nullptr;
    return false;
}

int JavaValue::AsInt() const {
    if (auto* i = std::get_if<int>(&_v)) return *i;
    throw JavaException("java.lang.ClassCastException: " + Describe() + " is not an int");
}

const std::string& JavaValue::AsString() const {
    if (auto* s = std::get_if<std::string>(&_v)) return *s;
    throw JavaException("java.lang.ClassCastException: " + Describe() +
                        " is not a java.lang.String");
}

JavaObjectPtr JavaValue::AsObject() const {
    if (auto* o = std::get_if<JavaObjectPtr>(&_v)) return *o;
    if (std::holds_alternative<std::monostate>(_v)) return nullptr;
    throw JavaException("java.lang.ClassCastException: " + Describe() + " is not an object");
}

std::string JavaValue::Describe() const {
    if (auto* i = std::get_if<int>(&_v)) return std::to_string(*i);
    if (auto* s = std::get_if<std::string>(&_v)) return "\"" + *s + "\"";
    if (auto* o = std::get_if<JavaObjectPtr>(&_v); o && *o) return (*o)->ClassName();
    return "null";
}

namespace {
std::unique_ptr<JavaBridge>& Slot() {
    static std::unique_ptr<JavaBridge> bridge;
    return bridge;
}
}  // namespace

JavaBridge& Bridge() {
    // Made on first use, and again after SetBridge was given null.
    if (!Slot()) Slot() = std::make_unique<DesktopJavaBridge>();
    return *Slot();
}

void SetBridge(std::unique_ptr<JavaBridge> bridge) {
    Slot() = std::move(bridge);
}

// Takes the slot itself and not Bridge(), so an empty slot is put back empty and no desktop bridge
// is made just to be saved.
ScopedBridge::ScopedBridge(std::unique_ptr<JavaBridge> bridge) : _previous(std::move(Slot())) {
    Slot() = std::move(bridge);
}

ScopedBridge::~ScopedBridge() {
    Slot() = std::move(_previous);
}

}  // namespace sdk::java
