#include "engine/tween/TweenSystem.h"

#include <algorithm>

#include "engine/ErrorBoundary.h"

namespace engine {

Tween* TweenSystem::Add(std::unique_ptr<Tween> tween) {
    Tween* raw = tween.get();
    World::Current().Track(*raw);
    _tweens.push_back(std::move(tween));
    return raw;
}

int TweenSystem::KillTweensOf(const Object& target, bool complete) {
    int killed = 0;
    if (!target.Id()) return 0;  // no tween can be tied to what the world does not hold
    size_t n = _tweens.size();
    for (size_t i = 0; i < n; ++i) {
        Tween* t = _tweens[i].get();
        if (t->_killed || !t->_hasTarget || t->_target.Id() != target.Id()) continue;
        t->Kill(complete);
        ++killed;
    }
    return killed;
}

size_t TweenSystem::ActiveCount() const {
    return static_cast<size_t>(
        std::count_if(_tweens.begin(), _tweens.end(), [](auto& t) { return !t->_killed; }));
}

void TweenSystem::OnStage(Stage stage, World& world) {
    if (stage != Stage::Tweens) return;
    const TimeState& time = world.GetTime();
    float realDt = _lastRealtime < 0 ? time.unscaledDeltaTime
                                     : std::max(0.0f, time.realtimeSinceStartup - _lastRealtime);
    _lastRealtime = time.realtimeSinceStartup;
    // Tweens made during this loop (by completions) wait for the next frame anyway.
    size_t n = _tweens.size();
    for (size_t i = 0; i < n; ++i) {
        Tween* t = _tweens[i].get();
        if (t->_killed || !t->_playing || time.frameCount <= t->_heldUntilFrame) continue;
        try {
            t->Step(t->_realtime ? realDt : time.deltaTime);
        } catch (...) {
            // A tween whose callback failed ends there, so it cannot fail again every frame.
            t->Kill(false);
            ErrorBoundary::ReportFor(t->_hasTarget ? t->_target.Get() : nullptr,
                                     t->_apply ? Callback::Tween : Callback::DelayedCall);
        }
    }
    _tweens.erase(
        std::remove_if(_tweens.begin(), _tweens.end(), [](auto& t) { return t->_killed; }),
        _tweens.end());
}

void TweenSystem::OnWorldShutdown(World&) {
    // Completions and appliers may point into objects that are about to go.
    std::vector<std::unique_ptr<Tween>> gone;
    gone.swap(_tweens);
}

}  // namespace engine
