#pragma once
// An authored reference an operation cannot do without: when it is missing, the operation ends
// with one error line naming the field, instead of running on without it.
#include <string>

#include "engine/Log.h"
#include "engine/Object.h"

namespace Kelvarro {

template <class T>
T* Need(const engine::Ref<T>& ref, const char* owner, const char* field) {
    if (!ref) engine::Log::Error(std::string(owner) + ": '" + field + "' is not set");
    return ref.Get();
}

}  // namespace Kelvarro
