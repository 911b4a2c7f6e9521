#pragma once
// Components that clips call into derive from this and answer the entry points they know:
//
//     class Hand : public engine::Component, public engine::AnimationEventReceiver {
//         bool OnAnimationEvent(const std::string& function) override {
//             if (function == "Throw") { Release(); return true; }
//             return false;
//         }
//     };
#include <string>

namespace engine {

class AnimationEventReceiver {
  public:
    virtual ~AnimationEventReceiver() = default;
    // True when this component has the entry point `function` (and has run it).
    virtual bool OnAnimationEvent(const std::string& function) = 0;
};

}  // namespace engine
