#pragma once
// Member-wise copying between two components of the same type. C++ cannot list a type's
// members, so a copyable component names its own, next to them:
//
//     class Spinner : public engine::Component, public engine::CopiesMembers<Spinner> {
//     public:
//         engine::Vector3 speed;
//         float drag = 0;
//         auto DeclaredMembers() { return std::tie(speed, drag); }
//     };
//
// Only the members a type declares itself are listed; its bases' members are not copied.
#include <tuple>

#include "engine/Component.h"

namespace engine {

class CopyableMembers {
  public:
    virtual ~CopyableMembers() = default;
    // `from` has exactly this object's type.
    virtual void CopyDeclaredMembersFrom(const Component& from) = 0;
};

template <class T>
class CopiesMembers : public CopyableMembers {
  public:
    void CopyDeclaredMembersFrom(const Component& from) override {
        T& self = static_cast<T&>(*this);
        // DeclaredMembers() is non-const so one declaration serves both sides; the source is
        // only read.
        T& source = const_cast<T&>(dynamic_cast<const T&>(from));
        if (&self == &source) return;
        self.DeclaredMembers() = source.DeclaredMembers();
    }
};

}  // namespace engine
