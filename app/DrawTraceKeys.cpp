/*
 * Registers trace readers for the drawing phase and the cameras. Each reader looks its objects up
 * again whenever it is called, so it keeps no pointer to a level that may be gone, and gives a
 * JSON null when what it needs is not there.
 */
#include "app/DrawTraceKeys.h"

#include <cmath>

#include "app/Trace.h"
#include "battle/CameraController.h"
#include "battle/Gameplay.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/render/LineRenderer.h"
#include "engine/rig/CameraBrain.h"
#include "engine/rig/VirtualCamera.h"

namespace Kelvarro {

namespace {
// `step` is the number of parts per unit: 1000 keeps three decimals, so 0.123456 becomes 0.123,
// and 100 keeps two. Smaller changes then leave the traced value as it was.
nlohmann::json Rounded(float value, double step = 1000) {
    return nlohmann::json(std::round(static_cast<double>(value) * step) / step);
}

// Wraps a reader that needs a Gameplay, so that `read` itself is never called without one.
template <class Read>
Trace::Reader FromGameplay(Read read) {
    return [read] {
        Gameplay* g = Gameplay::Instance();
        return g ? nlohmann::json(read(*g)) : nlohmann::json();
    };
}
}  // namespace

void AddDrawTraceKeys() {
    Trace::AddKey("ink", [] {
        Gameplay* g = Gameplay::Instance();
        return g ? Rounded(g->m_Ink) : nlohmann::json();
    });
    Trace::AddKey("strokes", FromGameplay([](Gameplay& g) {
                      // Strokes are kept, hidden, once the drawing area gives way to the arena.
                      engine::GameObject* area = g.drawRegion.Get();
                      // The `true` includes inactive objects; without it the count would leave out
                      // the hidden strokes.
                      return area ? area->GetComponentsInChildren<engine::LineRenderer>(true).size()
                                  : 0u;
                  }));
    Trace::AddKey("points", FromGameplay([](Gameplay& g) { return g.points.size(); }));
    Trace::AddKey("touched", FromGameplay([](Gameplay& g) { return g.m_Touched; }));
    Trace::AddKey("played", FromGameplay([](Gameplay& g) { return g.m_Played; }));
    Trace::AddKey("startWar", FromGameplay([](Gameplay& g) { return g.IsStartWar(); }));
    Trace::AddKey("liveCamera", [] {
        engine::CameraBrain* brain =
            engine::World::Current().FindObjectOfType<engine::CameraBrain>();
        // Null if there is no brain, or if the brain has no active camera.
        engine::VirtualCamera* live = brain ? brain->ActiveVirtualCamera() : nullptr;
        return live ? nlohmann::json(live->GetGameObject().Name()) : nlohmann::json();
    });
    Trace::AddKey("fov", [] {
        Gameplay* g = Gameplay::Instance();
        CameraController* c = g ? g->GetCameraController() : nullptr;
        // This is the action camera's own value, reported even while another camera is the live
        // one.
        engine::VirtualCamera* action = c ? c->actionCamera.Get() : nullptr;
        return action ? Rounded(action->fieldOfView, 100) : nlohmann::json();
    });
}

}  // namespace Kelvarro
