#pragma once
// One running tween: a property driven from its value at creation to an end value over a
// duration, through an ease. Tweens are owned by the TweenSystem; hold them through
// Ref<Tween>, which tests false once the tween has completed or been killed.
//
//     Ref<Tween> fade = Tweens::Fade(*image, 0, 0.5f)->OnComplete([this] { Hide(); });
//     fade->Kill();  // stops it where it is; the completion does not run
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/Object.h"

namespace engine {

// Easing curves: map the linear progress of a tween (0..1) to the fraction of the change shown.
enum class Ease { Linear, OutQuad, InQuad, InOutQuad, InBack, OutBack };
// The back eases swing past their ends by this much unless told otherwise.
inline constexpr float DefaultOvershoot = 1.70158f;
// Exactly 0 at t <= 0 and exactly 1 at t >= 1, whatever the curve does in between.
float Evaluate(Ease ease, float t, float overshoot = DefaultOvershoot);

class Tween : public Object {
  public:
    // Builders; each returns the tween so calls chain.
    Tween* SetEase(Ease ease, float overshoot = DefaultOvershoot);
    // -1 loops without end; every loop starts over from the start value.
    Tween* SetLoops(int loops);
    // Real time ignores the game's time scale.
    Tween* SetRealtime(bool realtime = true);
    // Ties the tween to an object: once that object is destroyed the tween ends silently.
    Tween* SetTarget(const Object& target);
    Tween* OnUpdate(std::function<void()> onUpdate);
    Tween* OnComplete(std::function<void()> onComplete);

    void Pause() { _playing = false; }
    void Play() { _playing = true; }
    // Back to the start value, playing, as if just created.
    void Restart();
    // Ends the tween now. With `complete` the property jumps to its end value and the
    // completion runs; without, everything stays where it is.
    void Kill(bool complete = false);

    bool IsPlaying() const { return _playing && !_killed; }
    bool IsKilled() const { return _killed; }
    float Duration() const { return _duration; }
    float Elapsed() const { return static_cast<float>(_elapsed); }
    int CompletedLoops() const { return _completedLoops; }
    Ease GetEase() const { return _ease; }
    int Loops() const { return _loops; }
    bool IsRealtime() const { return _realtime; }
    // Progress through the current loop, 0..1.
    float Progress() const;

    // Tweens are made by the factories in Tweens.h; this is their common constructor.
    using Apply = std::function<void(float eased)>;
    Tween(float duration, Apply apply);

  private:
    friend class TweenSystem;
    void Step(float dt);  // advances; may complete
    void Finish();        // end value, then the completion
    void ApplyAt(float linear);
    bool Over() const;

    Apply _apply;
    std::function<void()> _onUpdate, _onComplete;
    Ref<const Object> _target;
    bool _hasTarget = false;
    float _duration;
    double _elapsed = 0;  // double, so that many small frames add up to the whole
    float _overshoot = DefaultOvershoot;
    Ease _ease = Ease::OutQuad;
    int _loops = 1;
    int _completedLoops = 0;
    bool _realtime = false;
    bool _playing = true;
    bool _killed = false;
    int64_t _heldUntilFrame = 0;  // not advanced in the frame it was made or restarted
};

}  // namespace engine
