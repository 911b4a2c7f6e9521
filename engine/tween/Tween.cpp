/*
 * Turns elapsed time into eased values and hands them to a tween's apply function. Each Step adds
 * the frame's time, carries any excess into the next loop, then either applies the current value
 * or calls Finish. Finish and Kill set _killed, after which Restart and Kill do nothing.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/World.h"

namespace engine {

float Evaluate(Ease ease, float t, float s) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::OutQuad:
            return -t * (t - 2);
        case Ease::InQuad:
            return t * t;
        case Ease::InOutQuad:
            // Both halves meet at 0.5: the second gives -1 + (4 - 1) * 0.5 = 0.5.
            return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::InBack:
            // Negative while t < s / (s + 1), about 0.63 by default; t = 0.5 gives about -0.088.
            return t * t * ((s + 1) * t - s);
        case Ease::OutBack: {
            float u = t - 1;
            // InBack mirrored: t = 0.5 gives about 1.088, past the end value before settling on 1.
            return u * u * ((s + 1) * u + s) + 1;
        }
    }
    return t;
}

namespace {
// Frame times are floats: six frames of 1/60 s may add up to a hair under 0.1 s.
constexpr double Slack = 1e-6;
int64_t CurrentFrame() {
    World* world = World::CurrentOrNull();
    return world ? world->GetTime().frameCount : 0;
}
}  // namespace

Tween::Tween(float duration, Apply apply)
    : _apply(std::move(apply)), _duration(duration), _heldUntilFrame(CurrentFrame()) {}

Tween* Tween::SetEase(Ease ease, float overshoot) {
    _ease = ease;
    _overshoot = overshoot;
    return this;
}

Tween* Tween::SetLoops(int loops) {
    _loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
    return this;
}

Tween* Tween::SetRealtime(bool realtime) {
    _realtime = realtime;
    return this;
}

Tween* Tween::SetTarget(const Object& target) {
    _target = &target;
    // Tells a target that has been destroyed from one that was never set, as _target tests false
    // in both cases.
    _hasTarget = true;
    return this;
}

Tween* Tween::OnUpdate(std::function<void()> onUpdate) {
    _onUpdate = std::move(onUpdate);
    return this;
}

Tween* Tween::OnComplete(std::function<void()> onComplete) {
    _onComplete = std::move(onComplete);
    return this;
}

float Tween::Progress() const {
    if (_duration <= 0) return _completedLoops > 0 ? 1.0f : 0.0f;
    return static_cast<float>(std::clamp(_elapsed / _duration, 0.0, 1.0));
}

void Tween::ApplyAt(float linear) {
    if (_hasTarget && !_target) return;
    if (_apply) _apply(Evaluate(_ease, linear, _overshoot));
}

void Tween::Restart() {
    if (_killed) return;
    _elapsed = 0;
    _completedLoops = 0;
    _playing = true;
    _heldUntilFrame = CurrentFrame();
    ApplyAt(0);
}

void Tween::Kill(bool complete) {
    if (_killed) return;
    if (complete) {
        Finish();
        return;
    }
    _killed = true;
    Leave();
}

void Tween::Finish() {
    // Set before the callbacks, so a Kill made from one of them returns at once instead of
    // finishing twice.
    _killed = true;
    Leave();
    _elapsed = _duration;
    ApplyAt(1);
    if (_onUpdate) _onUpdate();
    // Moved out first: the completion may start new tweens or kill this one again.
    if (auto onComplete = std::move(_onComplete)) onComplete();
}

bool Tween::Over() const {
    return _elapsed + Slack >= _duration;
}

void Tween::Step(float dt) {
    if (_hasTarget && !_target) {
        _killed = true;  // the target is gone: end without a word
        Leave();
        return;
    }
    if (_duration <= 0) {
        // Handled apart because the code below divides by the duration; an endless tween counts
        // one loop per step.
        if (_loops < 0) {
            ++_completedLoops;
            ApplyAt(1);
            if (_onUpdate) _onUpdate();
            return;
        }
        _completedLoops = _loops;
        Finish();
        return;
    }
    _elapsed += dt;
    if (Over()) {
        if (_loops < 0) {
            // With a duration of 0.5 and 1.2 elapsed, this is 2 wraps and 0.2 carries over. The
            // slack can make the remainder slightly negative, hence the max.
            int wraps = static_cast<int>(std::floor((_elapsed + Slack) / _duration));
            _completedLoops += wraps;
            _elapsed = std::max(0.0, _elapsed - wraps * static_cast<double>(_duration));
        } else {
            // Stops short of the last loop, which Finish has to end. With 3 loops of 0.5 and 1.7
            // elapsed, two are taken off, and the 0.7 left is still over, so the tween finishes.
            while (Over() && _completedLoops + 1 < _loops) {
                ++_completedLoops;
                _elapsed = std::max(0.0, _elapsed - _duration);
            }
            if (Over()) {
                _completedLoops = _loops;
                Finish();
                return;
            }
        }
    }
    ApplyAt(static_cast<float>(_elapsed / _duration));
    if (_onUpdate) _onUpdate();
}

}  // namespace engine
