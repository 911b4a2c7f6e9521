/*
 * Turns a type's runtime name into readable dotted text, built once per type and then returned by
 * reference.
 */
#pragma once
// The full name of a type with its namespace, written with dots ("Kelvarro.Profile").
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

namespace Kelvarro {

inline std::string DemangledName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns malloc memory, hence the free deleter; `name` below may view that
    // buffer, so `raw` must outlive the loop.
    std::unique_ptr<char, void (*)(void*)> raw(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    // When demangling fails, the mangled name is used, so the result is still usable as a label.
    std::string_view name = status == 0 && raw ? raw.get() : type.name();
    std::string dotted;
    dotted.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            dotted += '.';
            ++i;
        } else {
            dotted += name[i];
        }
    }
    return dotted;
}

template <class T>
const std::string& FullTypeName() {
    static const std::string name = DemangledName(typeid(T));
    return name;
}

}  // namespace Kelvarro
