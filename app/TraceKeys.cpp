/*
 * Registers the trace's keys: four that read the scene manager, then those of the overlay, draw
 * and duel modules, in the order they print. The readers look the manager up anew on each sample,
 * so none holds a pointer to one that has gone.
 */
#include "app/TraceKeys.h"

#include "app/DrawTraceKeys.h"
#include "app/DuelTraceKeys.h"
#include "app/OverlayTraceKeys.h"
#include "app/Trace.h"
#include "engine/World.h"
#include "scenes/SceneManager.h"

namespace Kelvarro {

namespace {
// Reads the scene manager without creating one: the trace only watches.
SceneManager* Manager() {
    // Checked first, so that a sample during shutdown does not search the world.
    if (SceneManager::ShuttingDown()) return nullptr;
    return engine::World::Current().FindObjectOfType<SceneManager>();
}
}  // namespace

void AddTraceKeys() {
    Trace::AddKey("action", [] {
        auto* m = Manager();
        // No manager and no running action both print null.
        if (!m || !m->CurrentAction()) return nlohmann::json();
        return nlohmann::json(SceneManager::ActionTypeName(m->CurrentAction()->Type));
    });
    Trace::AddKey("queue", [] {
        auto* m = Manager();
        return nlohmann::json(m ? m->QueueLength() : 0);
    });
    Trace::AddKey("visible", [] {
        auto* m = Manager();
        return m ? nlohmann::json(m->VisibleSceneNames()) : nlohmann::json::array();
    });
    Trace::AddKey("registered", [] {
        auto* m = Manager();
        return m ? nlohmann::json(m->RegisteredNames()) : nlohmann::json::array();
    });
    AddOverlayTraceKeys();
    AddDrawTraceKeys();
    AddDuelTraceKeys();
}

}  // namespace Kelvarro
