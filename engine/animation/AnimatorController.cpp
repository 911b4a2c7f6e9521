/*
 * Answers the two questions an animator asks: which state a trigger enters, and which clip a state
 * plays. States are addressed by their index in the order they were added, and an override set
 * first asks its base controller for the clip, then looks for a replacement.
 */
#include "engine/animation/AnimatorController.h"

namespace engine {

int AnimatorController::AddState(std::string name, std::shared_ptr<const AnimationClip> clip,
                                 std::string trigger) {
    _states.push_back({std::move(name), std::move(clip), std::move(trigger)});
    return static_cast<int>(_states.size()) - 1;
}

// An unknown name leaves the default as it was.
void AnimatorController::SetDefaultState(const std::string& name) {
    int s = FindState(name);
    if (s >= 0) _default = s;
}

int AnimatorController::FindState(const std::string& name) const {
    for (size_t i = 0; i < _states.size(); ++i)
        if (_states[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::StateForTrigger(const std::string& trigger) const {
    // Without this, an empty name would match the states that have no trigger.
    if (trigger.empty()) return -1;
    // When several states share a trigger, the one added first wins.
    for (size_t i = 0; i < _states.size(); ++i)
        if (_states[i].trigger == trigger) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<const AnimationClip> AnimatorController::ClipFor(int state) const {
    if (state < 0 || state >= static_cast<int>(_states.size())) return nullptr;
    return _states[static_cast<size_t>(state)].clip;
}

void AnimatorOverrideController::SetClip(const std::string& originalClip,
                                         std::shared_ptr<const AnimationClip> clip) {
    // A null clip removes the replacement, so the original plays again.
    if (clip)
        _overrides[originalClip] = std::move(clip);
    else
        _overrides.erase(originalClip);
}

std::shared_ptr<const AnimationClip> AnimatorOverrideController::ClipFor(int state) const {
    auto original = _controller ? _controller->ClipFor(state) : nullptr;
    if (!original) return nullptr;
    // Keyed by clip name, so one entry applies to every state whose clip has that name.
    auto it = _overrides.find(original->name);
    return it == _overrides.end() ? original : it->second;
}

}  // namespace engine
