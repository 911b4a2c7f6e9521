// What `--trace` follows, subject by subject, in the order of every line: the scene manager and
// its overlays, the drawing phase and the cameras, the duel, the services (their keys are the
// services' own, services/ServicesTrace.h), what the player hears and feels, the store's sheet
// and what the player reads of the duel. Keys are only ever appended (docs/trace.md). Each
// reads what is there now and never creates a manager that does not exist yet: the trace only
// watches.
#include "app/TraceKeys.h"

#include <cmath>
#include <optional>
#include <string>

#include "app/Trace.h"
#include "battle/AnimationStateController.h"
#include "battle/CameraController.h"
#include "battle/Enemy.h"
#include "battle/Fighter.h"
#include "battle/Gameplay.h"
#include "battle/Player.h"
#include "battle/State.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/render/LineRenderer.h"
#include "engine/rig/CameraBrain.h"
#include "engine/rig/VirtualCamera.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "feedback/SoundManager.h"
#include "feedback/Utils.h"
#include "scenes/SceneManager.h"
#include "scenes/SceneShield.h"
#include "sdk/Services.h"
#include "sdk/store/StoreSimulator.h"
#include "services/ServicesTrace.h"

namespace Kelvarro {

namespace {

// ---- the scene manager and its overlays ----

SceneManager* Manager() {
    if (SceneManager::ShuttingDown()) return nullptr;
    return engine::World::Current().FindObjectOfType<SceneManager>();
}

// Alphas rounded so that a line is printed for visible change, not for float noise.
double RoundedAlpha(float alpha) {
    return static_cast<int>(alpha * 1000 + 0.5f) / 1000.0;
}

nlohmann::json Layer(const engine::GameObject* object, const engine::Image* image) {
    if (!object) return nullptr;
    return {{"active", object->ActiveInHierarchy()},
            {"alpha", image ? RoundedAlpha(image->color.a) : 0.0}};
}

void AddSceneKeys() {
    Trace::AddKey("action", [] {
        auto* m = Manager();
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
    Trace::AddKey("splash", [] {
        SceneManager* m = Manager();
        if (!m || !m->loadingScreen) return nlohmann::json();
        engine::Transform* parent = m->loadingScreen->GetTransform().Parent();
        return Layer(parent ? &parent->GetGameObject() : nullptr, m->loadingScreen.Get());
    });
    Trace::AddKey("loadingOverlay", [] {
        SceneManager* m = Manager();
        if (!m || !m->loadingShield) return nlohmann::json();
        LoadingShield& shield = *m->loadingShield;
        nlohmann::json out = Layer(&shield.GetGameObject(), shield.image.Get());
        engine::Tween* spin = shield.Spin();
        out["spinning"] = spin && spin->IsPlaying();
        return out;
    });
    Trace::AddKey("popupShield", [] {
        SceneManager* m = Manager();
        if (!m || !m->popupShield) return nlohmann::json();
        return Layer(&m->popupShield->GetGameObject(), m->popupShield->image.Get());
    });
}

// ---- the battle: the drawing phase, the cameras and the duel ----

nlohmann::json Rounded(float value, double step = 1000) {
    return nlohmann::json(std::round(static_cast<double>(value) * step) / step);
}

template <class Read>
Trace::Reader FromGameplay(Read read) {
    return [read] {
        Gameplay* g = Gameplay::Instance();
        return g ? nlohmann::json(read(*g)) : nlohmann::json();
    };
}

void AddDrawingKeys() {
    Trace::AddKey("ink", [] {
        Gameplay* g = Gameplay::Instance();
        return g ? Rounded(g->m_Ink) : nlohmann::json();
    });
    Trace::AddKey("strokes", FromGameplay([](Gameplay& g) {
                      // Strokes are kept, hidden, once the drawing area gives way to the arena.
                      engine::GameObject* area = g.drawRegion.Get();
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
        engine::VirtualCamera* live = brain ? brain->ActiveVirtualCamera() : nullptr;
        return live ? nlohmann::json(live->GetGameObject().Name()) : nlohmann::json();
    });
    Trace::AddKey("fov", [] {
        Gameplay* g = Gameplay::Instance();
        CameraController* c = g ? g->GetCameraController() : nullptr;
        engine::VirtualCamera* action = c ? c->actionCamera.Get() : nullptr;
        return action ? Rounded(action->fieldOfView, 100) : nlohmann::json();
    });
}

Warrior* WarriorOf(bool player) {
    Gameplay* gameplay = Gameplay::Instance();
    if (!gameplay) return nullptr;
    return player ? static_cast<Warrior*>(gameplay->player.Get())
                  : static_cast<Warrior*>(gameplay->enemy.Get());
}

nlohmann::json X(bool player) {
    Warrior* w = WarriorOf(player);
    return w ? nlohmann::json(w->GetTransform().Position().x) : nlohmann::json();
}

nlohmann::json Pose(bool player) {
    Warrior* w = WarriorOf(player);
    if (!w || !w->fighter || !w->fighter->stateController) return nlohmann::json();
    return std::string(StateName(w->fighter->stateController->currentState));
}

nlohmann::json Paused(bool player) {
    Warrior* w = WarriorOf(player);
    return w ? nlohmann::json(w->PauseCaculate()) : nlohmann::json();
}

// Enabled means a press would do something: shown and interactable.
nlohmann::json Enabled(engine::Button* (*pick)(Gameplay&)) {
    Gameplay* gameplay = Gameplay::Instance();
    engine::Button* button = gameplay ? pick(*gameplay) : nullptr;
    if (!button) return nlohmann::json();
    return button->GetGameObject().ActiveInHierarchy() && button->IsInteractable();
}

void AddDuelKeys() {
    Trace::AddKey("playerX", [] { return X(true); });
    Trace::AddKey("enemyX", [] { return X(false); });
    Trace::AddKey("playerState", [] { return Pose(true); });
    Trace::AddKey("enemyState", [] { return Pose(false); });
    Trace::AddKey("playerPause", [] { return Paused(true); });
    Trace::AddKey("enemyPause", [] { return Paused(false); });
    Trace::AddKey("attackButton",
                  [] { return Enabled([](Gameplay& g) { return g.attackButton.Get(); }); });
    Trace::AddKey("throwButton",
                  [] { return Enabled([](Gameplay& g) { return g.throwButton.Get(); }); });
    Trace::AddKey("nextButton",
                  [] { return Enabled([](Gameplay& g) { return g.nextButton.Get(); }); });
    Trace::AddKey("replayButton",
                  [] { return Enabled([](Gameplay& g) { return g.replayButton.Get(); }); });
    Trace::AddKey("result", [] {
        Gameplay* gameplay = Gameplay::Instance();
        return gameplay && gameplay->resultText ? nlohmann::json(gameplay->resultText->text)
                                                : nlohmann::json();
    });
}

// What a player reads of the duel: the enemy's wind-up and the reach of the player's weapon.
void AddDuelReadingKeys() {
    // What the screen shows of the enemy's timer: the seconds left while it winds up.
    Trace::AddKey("enemyCue", [] {
        Gameplay* gameplay = Gameplay::Instance();
        Enemy* foe = gameplay ? gameplay->enemy.Get() : nullptr;
        const std::optional<float> left = foe ? foe->Cue() : std::nullopt;
        return left ? nlohmann::json(*left) : nlohmann::json();
    });
    // The reach of the player's weapon, once it holds one.
    Trace::AddKey("playerReach", [] {
        Gameplay* gameplay = Gameplay::Instance();
        Player* hero = gameplay ? gameplay->player.Get() : nullptr;
        if (!hero || !hero->fighter || !hero->fighter->CurrentWeapon()) return nlohmann::json();
        return nlohmann::json(hero->RangeAttack());
    });
}

// ---- what the player hears and feels ----

const char* LevelName(VibrationLevel level) {
    switch (level) {
        case VibrationLevel::Flash:
            return "Flash";
        case VibrationLevel::Light:
            return "Light";
        case VibrationLevel::Medium:
            return "Medium";
        case VibrationLevel::Heavy:
            return "Heavy";
    }
    return "";
}

void AddFeedbackKeys() {
    // The key of the music playing, empty when none.
    Trace::AddKey("music", [] {
        SoundManager* sound = SoundManager::Instance();
        return nlohmann::json(sound ? sound->CurrentMusicKey() : std::string());
    });
    // The strength asked of the device on this frame, null on every other frame.
    Trace::AddKey("vibrated", [] {
        engine::World* world = engine::World::CurrentOrNull();
        Utils* device = world ? world->FindObjectOfType<Utils>() : nullptr;
        if (!device || device->LastVibrationFrame() != world->GetTime().frameCount)
            return nlohmann::json();
        return nlohmann::json(LevelName(device->LastVibration()));
    });
}

// ---- the store's sheet ----

void AddStoreKeys() {
    // Null while it is down, "confirm" while it asks to pay, "owned" while it says the player
    // owns the product already.
    Trace::AddKey("store", [] {
        auto* store = dynamic_cast<sdk::StoreSimulator*>(sdk::Services::Get<sdk::Store>());
        switch (store ? store->Sheet().mode : sdk::SheetMode::None) {
            case sdk::SheetMode::Confirm:
                return nlohmann::json("confirm");
            case sdk::SheetMode::Owned:
                return nlohmann::json("owned");
            case sdk::SheetMode::None:
                break;
        }
        return nlohmann::json();
    });
}

}  // namespace

void AddTraceKeys() {
    AddSceneKeys();
    AddDrawingKeys();
    AddDuelKeys();
    for (auto& [name, read] : ServicesTraceKeys()) Trace::AddKey(name, read);
    AddFeedbackKeys();
    AddStoreKeys();
    AddDuelReadingKeys();
}

}  // namespace Kelvarro
