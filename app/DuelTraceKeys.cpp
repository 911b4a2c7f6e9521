/*
 * Registers closures that describe the duel for the trace. Each looks up the current Gameplay anew
 * when it is read and keeps no pointer between frames. When a link on the way to the value is
 * missing, the key reads as JSON null.
 */
#include "app/DuelTraceKeys.h"

#include <optional>
#include <string>

#include "app/Trace.h"
#include "battle/AnimationStateController.h"
#include "battle/Enemy.h"
#include "battle/Fighter.h"
#include "battle/Gameplay.h"
#include "battle/Player.h"
#include "battle/State.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace Kelvarro {

namespace {

Warrior* WarriorOf(bool player) {
    Gameplay* gameplay = Gameplay::Instance();
    if (!gameplay) return nullptr;
    // The casts give both branches one type, since Player* and Enemy* do not convert to each
    // other.
    return player ? static_cast<Warrior*>(gameplay->player.Get())
                  : static_cast<Warrior*>(gameplay->enemy.Get());
}

// A default-constructed json is null, which keeps a missing warrior apart from one standing at x =
// 0.
nlohmann::json X(bool player) {
    Warrior* w = WarriorOf(player);
    return w ? nlohmann::json(w->GetTransform().Position().x) : nlohmann::json();
}

// Each pointer is tested before the next is followed, so a warrior without a fighter or a state
// controller reads as null.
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
    // `pick` runs only when there is a Gameplay, so the lambdas passed in need no check of their
    // own. A button that is missing reads as null, one that is hidden as false.
    engine::Button* button = gameplay ? pick(*gameplay) : nullptr;
    if (!button) return nlohmann::json();
    return button->GetGameObject().ActiveInHierarchy() && button->IsInteractable();
}

}  // namespace

void AddDuelTraceKeys() {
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

void AddDuelReadingTraceKeys() {
    // What the screen shows of the enemy's timer: the seconds left while it winds up.
    Trace::AddKey("enemyCue", [] {
        Gameplay* gameplay = Gameplay::Instance();
        Enemy* foe = gameplay ? gameplay->enemy.Get() : nullptr;
        // The optional is tested, not the number in it, so a cue of 0 seconds is still printed as
        // 0.
        const std::optional<float> left = foe ? foe->Cue() : std::nullopt;
        return left ? nlohmann::json(*left) : nlohmann::json();
    });
    // The reach of the player's weapon, once it holds one.
    Trace::AddKey("playerReach", [] {
        Gameplay* gameplay = Gameplay::Instance();
        Player* hero = gameplay ? gameplay->player.Get() : nullptr;
        // The weapon is checked before RangeAttack is asked, so an unarmed player gives null and
        // not a number.
        if (!hero || !hero->fighter || !hero->fighter->CurrentWeapon()) return nlohmann::json();
        return nlohmann::json(hero->RangeAttack());
    });
}

}  // namespace Kelvarro
