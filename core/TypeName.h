#pragma once
// The full name of a type with its namespace, written with dots ("Kelvarro.Profile").
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

namespace Kelvarro {

inline std::string DemangledName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> raw(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && raw ? raw.get() : type.name();
    for (size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at)) name.replace(at, 2, ".");
    return name;
}

template <class T>
const std::string& FullTypeName() {
    static const std::string name = DemangledName(typeid(T));
    return name;
}

}  // namespace Kelvarro
