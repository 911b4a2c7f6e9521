/*
 * Keeps a world's pause reasons as bits of one byte and, when that byte changes, passes the
 * effects on to the world's input, clock and components.
 */
#include "engine/GamePause.h"

namespace engine {

GamePause& GamePause::Of(World& world) {
    GamePause& pause = world.GetSystem<GamePause>();
    pause._world = &world;
    return pause;
}

void GamePause::Set(PauseReason reason, bool on) {
    uint8_t before = _reasons;
    _reasons = on ? (_reasons | PauseBit(reason)) : (_reasons & ~PauseBit(reason));
    // The bit is stored even when this returns, so with no world yet the reason is remembered but
    // has no effect.
    if (_reasons == before || !_world || _world->IsShuttingDown()) return;
    InputState& input = _world->GetInput();
    if (on && (PauseBit(reason) & PressCancelReasons) != 0) input.CancelPresses();
    if (reason == PauseReason::Popup) input.SetGamePointerHeld(on);
    _world->GetTime().clockHeld = ClockHeld();
    // With Focus (1) set, adding Hidden (32) makes 33: paused before and after, so nothing is
    // sent. Handlers run last and find input and clock already updated.
    bool wasPaused = (before & ApplicationReasons) != 0;
    if (ApplicationPaused() != wasPaused) _world->NotifyPause(ApplicationPaused());
}

std::vector<std::string> GamePause::Reasons() const {
    static const std::pair<PauseReason, const char*> names[] = {
        {PauseReason::Focus, "focus"},
        {PauseReason::Advertisement, "advertisement"},
        {PauseReason::Popup, "popup"},
        {PauseReason::Menu, "menu"},
        {PauseReason::Orientation, "orientation"},
        {PauseReason::Hidden, "hidden"},
    };
    std::vector<std::string> out;
    for (auto& [reason, name] : names)
        if (Has(reason)) out.emplace_back(name);
    return out;
}

void GamePause::OnWorldShutdown(World&) {
    // Nothing is told on the way out: the quit notification has been sent.
    _reasons = 0;
    // Until Of stores a world again, Set only records bits.
    _world = nullptr;
}

}  // namespace engine
