/*
 * Drives a running game by queueing input events and stepping it, with one step after each event
 * so that a press and its release fall in different frames. Tap and Drag work in screen
 * coordinates and OpenSettings builds on Tap. PlayIntoTheDuel leaves the playing to an Autoplay.
 */
#include "tests/support/GameInput.h"

#include "app/Autoplay.h"
#include "app/Game.h"
#include "battle/Gameplay.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "scenes/SceneManager.h"
#include "scenes/SettingsPopup.h"

namespace Kelvarro::Testing {

void Tap(Game& game, const engine::Component& element) {
    engine::World& world = game.World();
    engine::Vector2 at =
        engine::UiSystem::Of(world).ScreenRect(world, element.GetGameObject()).Center();
    world.GetInput().PushFinger(engine::FingerPhase::Down, at);
    game.Step();
    world.GetInput().PushFinger(engine::FingerPhase::Up, at);
    game.Step();
}

void Drag(Game& game, engine::Vector2 from, engine::Vector2 to) {
    auto& input = game.World().GetInput();
    input.PushFinger(engine::FingerPhase::Down, from);
    game.Step();
    // From x = 0 to x = 100 the moves land on 10, 20 and so on to 100. The last one is already at
    // `to`, so letting go adds no movement.
    for (int i = 1; i <= 10; ++i) {
        input.PushFinger(engine::FingerPhase::Move, from + (to - from) * (i / 10.0f));
        game.Step();
    }
    input.PushFinger(engine::FingerPhase::Up, to);
    game.Step();
}

void PressBack(Game& game) {
    engine::InputEvent back{engine::InputEvent::Kind::KeyDown};
    back.key = engine::KeyCode::Escape;
    game.World().GetInput().Push(back);
    game.Step();
    back.kind = engine::InputEvent::Kind::KeyUp;
    game.World().GetInput().Push(back);
    game.Step();
}

SettingsPopup* OpenSettings(Game& game) {
    Tap(game, *Gameplay::Instance()->settingButton);
    // A popup counts as shown only once no scene action is running, which keeps callers from
    // acting on one still on its way in.
    auto shown = [] {
        SceneManager* scenes = SceneManager::Instance();
        return scenes && !scenes->VisiblePopupNames().empty() && !scenes->CurrentAction();
    };
    for (int i = 0; i < 120 && !shown(); ++i) game.Step();
    if (!shown()) return nullptr;
    // Null also when the last visible popup is of another type.
    return dynamic_cast<SettingsPopup*>(SceneManager::Instance()->VisiblePopups().back().Get());
}

bool PlayIntoTheDuel(Game& game, int frames) {
    Autoplay player(std::nullopt, nullptr);
    auto open = [] { return Gameplay::Instance() && Gameplay::Instance()->IsReadyForWar(); };
    for (int64_t frame = 1; frame <= frames && !open(); ++frame) {
        player.BeforeFrame(game.World(), frame);
        game.Step();
        player.AfterFrame(game.World(), frame);
    }
    // Asked once more, because the duel may have opened in the last permitted frame.
    return open();
}

}  // namespace Kelvarro::Testing
