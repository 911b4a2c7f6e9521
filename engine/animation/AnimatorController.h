#pragma once
// What an animator plays: a state machine of named states, each with a clip and the trigger
// that enters it from any state, and a default state the clips go back to. An override set
// keeps another controller's state machine and replaces some of its clips (by the original
// clip's name); the fighters' weapons switch between such sets.
//
//     auto base = std::make_shared<AnimatorController>("Body");
//     base->AddState("Idle", idleClip);            // the first state is the default
//     base->AddState("Attack", swingClip, "Attack");
//     auto sword = std::make_shared<AnimatorOverrideController>(base, "Sword");
//     sword->SetClip("Swing", heavySwingClip);
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimationClip.h"

namespace engine {

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;
    std::string trigger;  // empty: entered only as the default state
};

class AnimatorController;

// Either a controller or an override set; what an animator holds.
class RuntimeAnimatorController {
  public:
    explicit RuntimeAnimatorController(std::string name) : _name(std::move(name)) {}
    virtual ~RuntimeAnimatorController() = default;
    const std::string& Name() const { return _name; }
    // The state machine being played.
    virtual const AnimatorController& StateMachine() const = 0;
    // The clip that plays in `state` (index into the state machine's states).
    virtual std::shared_ptr<const AnimationClip> ClipFor(int state) const = 0;

  private:
    std::string _name;
};

class AnimatorController : public RuntimeAnimatorController {
  public:
    explicit AnimatorController(std::string name = "Controller")
        : RuntimeAnimatorController(std::move(name)) {}

    // Returns the new state's index. The first state added is the default one.
    int AddState(std::string name, std::shared_ptr<const AnimationClip> clip,
                 std::string trigger = "");
    void SetDefaultState(const std::string& name);

    const std::vector<AnimatorState>& States() const { return _states; }
    int DefaultState() const { return _default; }
    int FindState(const std::string& name) const;           // -1 if none
    int StateForTrigger(const std::string& trigger) const;  // -1 if no state is entered by it

    const AnimatorController& StateMachine() const override { return *this; }
    std::shared_ptr<const AnimationClip> ClipFor(int state) const override;

  private:
    std::vector<AnimatorState> _states;
    int _default = 0;
};

class AnimatorOverrideController : public RuntimeAnimatorController {
  public:
    AnimatorOverrideController(std::shared_ptr<const AnimatorController> controller,
                               std::string name = "Override")
        : RuntimeAnimatorController(std::move(name)), _controller(std::move(controller)) {}

    // Plays `clip` wherever the state machine plays the clip named `originalClip`.
    void SetClip(const std::string& originalClip, std::shared_ptr<const AnimationClip> clip);
    const std::shared_ptr<const AnimatorController>& Controller() const { return _controller; }
    int OverrideCount() const { return static_cast<int>(_overrides.size()); }

    const AnimatorController& StateMachine() const override { return *_controller; }
    std::shared_ptr<const AnimationClip> ClipFor(int state) const override;

  private:
    std::shared_ptr<const AnimatorController> _controller;
    std::map<std::string, std::shared_ptr<const AnimationClip>> _overrides;
};

}  // namespace engine
