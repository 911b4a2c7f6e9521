/*
 * Finds names by a linear, case-sensitive whole-string match, and gives each clone its own copy of
 * the list.
 */
#include "util/StringList.h"

#include <algorithm>

namespace Kelvarro {

bool StringList::Contains(std::string_view name) const {
    return std::find(strings.begin(), strings.end(), name) != strings.end();
}

std::unique_ptr<engine::Component> StringList::Clone() const {
    auto copy = std::make_unique<StringList>();
    copy->strings = strings;
    return copy;
}

}  // namespace Kelvarro
