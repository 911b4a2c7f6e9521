#pragma once
// Plays an animator controller on its object. Triggers are set and reset by name; a set trigger
// that enters a state is used up when the animator takes it (in the animation stage of the
// frame), and the state starts from its beginning, even when it is the state already playing.
// A trigger that enters no state stays set until it is reset. A clip's events run, in time
// order, on every component of the animator's object that receives animation events
// (AnimationEventReceiver); an event nobody answers is logged as an error.
//
// Switching to an override set of the same state machine keeps the state and its time (the
// clip changes); switching to another state machine starts over in its default state.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/animation/AnimatorController.h"

namespace engine {

// Components that clips call into derive from this and answer the entry points they know:
//
//     class Hand : public engine::Component, public engine::AnimationEventReceiver {
//         bool OnAnimationEvent(const std::string& function) override {
//             if (function == "Throw") { Release(); return true; }
//             return false;
//         }
//     };
class AnimationEventReceiver {
  public:
    virtual ~AnimationEventReceiver() = default;
    // True when this component has the entry point `function` (and has run it).
    virtual bool OnAnimationEvent(const std::string& function) = 0;
};

class Animator : public Component {
  public:
    float speed = 1;

    void SetController(std::shared_ptr<const RuntimeAnimatorController> controller);
    const std::shared_ptr<const RuntimeAnimatorController>& Controller() const {
        return _controller;
    }

    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const;
    // In the order they were set; when several enter states, the oldest is taken first.
    const std::vector<std::string>& SetTriggers() const { return _triggers; }

    // The state playing now: its name, seconds into it, and its clip (none without a controller).
    std::string CurrentStateName() const;
    float CurrentStateTime() const { return _time; }
    std::shared_ptr<const AnimationClip> CurrentClip() const;
    // How many times a state was entered, for tests and traces.
    int StatesEntered() const { return _entered; }

    // One animation step: takes triggers, advances the clip by dt x speed, runs its events and
    // poses the nodes. The animation stage calls it with the frame's game time.
    void Step(float dt);

    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Component> Clone() const override;

  private:
    void Enter(int state);
    void RunEvents(float from, float to, bool includeFrom);
    void ApplyPose();
    void Deliver(const std::string& function);

    std::shared_ptr<const RuntimeAnimatorController> _controller;
    std::vector<std::string> _triggers;
    int _state = -1;
    float _time = 0;
    bool _fresh = false;  // just entered: its events at time 0 are still due
    int _entered = 0;
    uint64_t _epoch = 0;  // raised whenever the state or controller changes
};

}  // namespace engine
