#pragma once
// The edge between the game and an outside service. Whatever a service throws (or a task on a
// service's worker thread) is caught there and logged as one error line naming what failed; the
// call then counts as failed and the game goes on. On a worker thread an escaping exception
// would end the whole program.
#include <exception>
#include <string_view>
#include <utility>

namespace sdk {

// Logs "<what> failed: <reason>" as an error; never throws.
void LogFailure(std::string_view what, std::string_view reason) noexcept;

// Runs `call`; true when it returned, false (with one error line) when it threw.
template <class F>
bool Guarded(std::string_view what, F&& call) noexcept {
    try {
        std::forward<F>(call)();
        return true;
    } catch (const std::exception& e) {
        LogFailure(what, e.what());
    } catch (...) {
        LogFailure(what, "an exception that is not a std::exception");
    }
    return false;
}

// What `call` returns, or `fallback` (with one error line) when it threw.
template <class T, class F>
T GuardedOr(std::string_view what, T fallback, F&& call) {
    Guarded(what, [&] { fallback = std::forward<F>(call)(); });
    return fallback;
}

}  // namespace sdk
