// Every test world starts before the analytics back end was ready.
#include "core/GameManager.h"
#include "tests/support/TestWorld.h"

namespace {
const bool g_hooked =
    (Kelvarro::Testing::TestWorld::AddReset([] { Kelvarro::GameManager::ResetForTests(); }), true);
}  // namespace
