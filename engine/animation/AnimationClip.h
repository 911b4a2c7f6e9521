#pragma once
// One animation: a length in seconds, what happens at its end, named events at times, and
// pose keys that move nodes of the animated object.
//
// At its end a clip goes back to the controller's default state (idle), unless it loops
// (starts over) or holds (stays on its last pose until a trigger leaves it).
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

// At `time` seconds into the clip, the animator calls the entry point `function` on the
// components of its object.
struct AnimationEvent {
    float time = 0;
    std::string function;
};

// A node's local pose at one moment. `path` names the node from the animator's object
// ('/'-separated child names; empty for the object itself).
struct PoseKey {
    float time = 0;
    Vector3 position;
    Vector3 eulerAngles;  // degrees
};

struct PoseTrack {
    std::string path;
    std::vector<PoseKey> keys;  // by time
    // The pose at `time`, between the keys around it; held at the ends.
    PoseKey Sample(float time) const;
};

class AnimationClip {
  public:
    enum class WrapMode { Once, Loop, Hold };

    std::string name;
    float length = 1;
    WrapMode wrapMode = WrapMode::Once;
    std::vector<AnimationEvent> events;  // kept sorted by time
    std::vector<PoseTrack> tracks;

    AnimationClip() = default;
    AnimationClip(std::string clipName, float seconds, WrapMode wrap = WrapMode::Once)
        : name(std::move(clipName)), length(seconds), wrapMode(wrap) {}

    static std::shared_ptr<AnimationClip> Make(std::string clipName, float seconds,
                                               WrapMode wrap = WrapMode::Once) {
        return std::make_shared<AnimationClip>(std::move(clipName), seconds, wrap);
    }

    AnimationClip& AddEvent(float time, std::string function);
    // Adds a key to the track of `path`, creating the track on first use.
    AnimationClip& AddKey(const std::string& path, float time, Vector3 position,
                          Vector3 eulerAngles = {});
    bool Loops() const { return wrapMode == WrapMode::Loop; }
    bool Holds() const { return wrapMode == WrapMode::Hold; }
};

}  // namespace engine
