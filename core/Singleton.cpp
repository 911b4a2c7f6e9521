/*
 * Holds one reset callback per registered manager type; the list is never emptied, so ResetAll
 * works for every later world.
 */
#include "core/Singleton.h"

#include <vector>

namespace Kelvarro::SingletonRegistry {

namespace {
std::vector<void (*)()>& Resets() {
    static std::vector<void (*)()> resets;
    return resets;
}
}  // namespace

void Add(void (*reset)()) {
    Resets().push_back(reset);
}

void ResetAll() {
    for (auto reset : Resets()) reset();
}

}  // namespace Kelvarro::SingletonRegistry
