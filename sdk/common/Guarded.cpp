#include "sdk/common/Guarded.h"

#include <string>

#include "engine/Log.h"

namespace sdk {

void LogFailure(std::string_view what, std::string_view reason) noexcept {
    try {
        std::string line(what);
        line += " failed: ";
        line += reason;
        engine::Log::Error(line);
    } catch (...) {
        // Out of memory for the line itself: the failure goes unreported rather than ending
        // the program.
    }
}

}  // namespace sdk
