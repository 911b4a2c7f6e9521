/*
 * Each frame the stage handler walks a snapshot of registered animators and steps those still
 * active. A step first lets a trigger pick the state, then moves the clip time and delivers the
 * events passed on the way, and last writes the pose, so the pose reflects whatever state the
 * events left behind. Event receivers may call back into the animator in the middle of a step. The
 * epoch counter is how the running code notices that and drops work belonging to the old state.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/ErrorBoundary.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace engine {

namespace {
// A clip with no length ends as soon as it starts.
float Length(const AnimationClip* clip) {
    return clip ? std::max(0.0f, clip->length) : 0;
}
}  // namespace

// Steps the enabled animators on active objects in the animation stage, in the order they
// were enabled.
class AnimationSystem : public System {
  public:
    void Add(Animator* animator);
    void Remove(Animator* animator);
    unsigned Stages() const override { return StageBit(Stage::Animation); }
    void OnStage(Stage stage, World& world) override;
    void OnWorldShutdown(World& /*world*/) override {
        _animators.clear();
        _snapshot.clear();
    }

  private:
    std::vector<Ref<Animator>> _animators;
    std::vector<Ref<Animator>> _snapshot;  // this frame's, while stepping
};

// A name is held once, so setting it again keeps its original place in the queue.
void Animator::SetTrigger(const std::string& name) {
    if (!IsTriggerSet(name)) _triggers.push_back(name);
}

void Animator::ResetTrigger(const std::string& name) {
    _triggers.erase(std::remove(_triggers.begin(), _triggers.end(), name), _triggers.end());
}

bool Animator::IsTriggerSet(const std::string& name) const {
    return std::find(_triggers.begin(), _triggers.end(), name) != _triggers.end();
}

void Animator::SetController(std::shared_ptr<const RuntimeAnimatorController> controller) {
    if (controller == _controller) return;
    const AnimatorController* before = _controller ? &_controller->StateMachine() : nullptr;
    _controller = std::move(controller);
    // Raised even when the state is kept below, so an event loop still running over the old clip
    // stops.
    ++_epoch;
    if (!_controller) {
        _state = -1;
        return;
    }
    const AnimatorController& machine = _controller->StateMachine();
    // `before` is only compared by address, never read, because the old controller may already be
    // gone.
    if (&machine == before && _state >= 0 && _state < static_cast<int>(machine.States().size()))
        return;  // an override set of the same machine: same state, same time, new clip
    _state = -1;
    if (!machine.States().empty()) Enter(machine.DefaultState());
}

std::string Animator::CurrentStateName() const {
    if (!_controller || _state < 0) return "";
    const auto& states = _controller->StateMachine().States();
    return _state < static_cast<int>(states.size()) ? states[static_cast<size_t>(_state)].name : "";
}

std::shared_ptr<const AnimationClip> Animator::CurrentClip() const {
    if (!_controller || _state < 0) return nullptr;
    return _controller->ClipFor(_state);
}

// Re-entering the current state also raises the epoch, so a restart cuts off the old run's
// remaining events.
void Animator::Enter(int state) {
    _state = state;
    _time = 0;
    _fresh = true;
    ++_entered;
    ++_epoch;
}

void Animator::Step(float dt) {
    if (!_controller) return;
    const AnimatorController& machine = _controller->StateMachine();
    if (machine.States().empty()) return;
    // The index is -1 after cloning, or when the machine had no states as the controller was set.
    if (_state < 0 || _state >= static_cast<int>(machine.States().size()))
        Enter(machine.DefaultState());

    // At most one trigger is taken per step. With X (enters nothing), A and B set, A is taken
    // while X and B stay, and B gets its turn on the next step.
    for (size_t i = 0; i < _triggers.size(); ++i) {
        int target = machine.StateForTrigger(_triggers[i]);
        if (target < 0) continue;
        _triggers.erase(_triggers.begin() + static_cast<std::ptrdiff_t>(i));
        Enter(target);
        break;
    }

    if (_fresh) {
        // Cleared before the events run, so that a state entered by one of them stays marked as
        // fresh. Time does not advance in this step, so the clip shows its first pose.
        _fresh = false;
        RunEvents(0, 0, true);
    } else {
        auto clip = CurrentClip();
        float length = Length(clip.get());
        float before = _time;
        _time += dt * speed;
        if (_time < length) {
            // The start is left out because the previous step already covered it.
            RunEvents(before, _time, false);
        } else if (clip && clip->Loops() && length > 0) {
            uint64_t epoch = _epoch;
            RunEvents(before, length, false);
            // A long frame may pass the end more than once; each pass runs the clip's events.
            int passes = 0;
            // With length 1, going from 0.75 to 1.25 runs the events in (0.75, 1], then wraps to
            // 0.25 and runs those in [0, 0.25].
            while (epoch == _epoch && _time >= length && passes++ < 8) {
                _time -= length;
                RunEvents(0, std::min(_time, length), true);
            }
            // After eight passes the rest is folded without events: 10.5 at length 1 comes down to
            // 2.5, then to 0.5.
            if (_time >= length) _time = std::fmod(_time, length);
        } else if (clip && clip->Holds()) {
            // Once held, `before` equals `length` and the range is empty, so events at the end do
            // not repeat.
            RunEvents(before, length, false);
            _time = length;
        } else {
            uint64_t epoch = _epoch;
            RunEvents(before, length, false);
            // If an event already changed the state, going to the default state would undo that.
            if (epoch == _epoch) {
                Enter(machine.DefaultState());
                // The time 0 events run right here, so the next step must advance instead of
                // running them again.
                _fresh = false;
                RunEvents(0, 0, true);
            }
        }
    }
    ApplyPose();
}

void Animator::RunEvents(float from, float to, bool includeFrom) {
    auto clip = CurrentClip();  // held: a receiver may switch the controller
    if (!clip || clip->events.empty()) return;
    uint64_t epoch = _epoch;
    for (const AnimationEvent& e : clip->events) {
        // An event at 0.5 fires in the step 0.25 to 0.5 and not again in 0.5 to 0.75.
        bool due = (includeFrom ? e.time >= from : e.time > from) && e.time <= to;
        if (!due) continue;
        Deliver(e.function);
        if (epoch != _epoch) return;  // the state changed under us: the rest is not due
    }
}

void Animator::Deliver(const std::string& function) {
    // Collected first, since a receiver may change the object's component list while it runs.
    std::vector<Component*> targets;
    for (auto& c : GetGameObject().Components())
        if (!c->IsDestroyPending()) targets.push_back(c.get());
    bool handled = false;
    for (Component* c : targets)
        if (auto* receiver = dynamic_cast<AnimationEventReceiver*>(c)) {
            try {
                // The call stands left of `||` so that every receiver is asked, even after one has
                // answered.
                handled = receiver->OnAnimationEvent(function) || handled;
            } catch (...) {
                handled = true;  // it was for this receiver; saying so once is enough
                ErrorBoundary::Report(c, Callback::AnimationEvent, function);
            }
        }
    if (!handled)
        Log::Error("AnimationEvent '" + function + "' on '" + GetGameObject().Name() +
                   "' has no receiver");
}

void Animator::ApplyPose() {
    auto clip = CurrentClip();
    if (!clip || clip->tracks.empty()) return;
    for (const PoseTrack& track : clip->tracks) {
        Transform* node = track.path.empty() ? &GetTransform() : GetTransform().Find(track.path);
        // A path that finds no node is skipped, and the other tracks still apply.
        if (!node || track.keys.empty()) continue;
        PoseKey pose = track.Sample(_time);
        node->SetLocalPosition(pose.position);
        node->SetLocalEulerAngles(pose.eulerAngles);
    }
}

void Animator::OnEnable() {
    World::Current().GetSystem<AnimationSystem>().Add(this);
}

void Animator::OnDisable() {
    if (World* world = World::CurrentOrNull())
        if (auto* system = world->FindSystem<AnimationSystem>()) system->Remove(this);
}

// Playback state and set triggers are not copied, so the clone's first step enters the default
// state.
std::unique_ptr<Component> Animator::Clone() const {
    auto copy = std::make_unique<Animator>();
    copy->speed = speed;
    copy->_controller = _controller;
    return copy;
}

void AnimationSystem::Add(Animator* animator) {
    // A second entry would step the animator twice per frame.
    for (auto& a : _animators)
        if (a.Get() == animator) return;
    _animators.emplace_back(animator);
}

void AnimationSystem::Remove(Animator* animator) {
    _animators.erase(
        std::remove_if(_animators.begin(), _animators.end(),
                       [&](const Ref<Animator>& a) { return !a || a.Get() == animator; }),
        _animators.end());
}

void AnimationSystem::OnStage(Stage stage, World& world) {
    if (stage != Stage::Animation) return;
    float dt = world.GetTime().deltaTime;
    // A snapshot: events may enable or disable animators. Its storage is kept from frame to
    // frame, so stepping allocates nothing.
    _snapshot.assign(_animators.begin(), _animators.end());
    for (auto& a : _snapshot)
        if (a && a->IsActiveAndEnabled()) a->Step(dt);
    _snapshot.clear();
    _animators.erase(std::remove_if(_animators.begin(), _animators.end(),
                                    [](const Ref<Animator>& a) { return !a; }),
                     _animators.end());
}

}  // namespace engine
