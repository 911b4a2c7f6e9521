#pragma once
// A component holding an authored list of texts.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/ComponentCopy.h"

namespace Kelvarro {

class StringList : public engine::Component, public engine::CopiesMembers<StringList> {
  public:
    std::vector<std::string> strings;
    auto DeclaredMembers() { return std::tie(strings); }

    int Count() const { return static_cast<int>(strings.size()); }
    // Throws std::out_of_range outside the list.
    const std::string& operator[](int index) const {
        return strings.at(static_cast<size_t>(index));
    }
    bool Contains(std::string_view name) const;

    std::unique_ptr<engine::Component> Clone() const override;
};

}  // namespace Kelvarro
