// Every test world starts with no managers: each manager type forgets its instance and its
// shut-down state.
#include "core/Singleton.h"
#include "tests/support/TestWorld.h"

namespace {
const bool g_hooked =
    (Kelvarro::Testing::TestWorld::AddReset([] { Kelvarro::SingletonRegistry::ResetAll(); }), true);
}  // namespace
