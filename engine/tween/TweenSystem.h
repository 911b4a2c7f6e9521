#pragma once
// Steps every tween and delayed call once per frame, in the tween stage, on game time or real
// time. A tween is first advanced in the frame after the one that made it, so a 0.5 s tween
// made now ends in the first frame by which 0.5 s have passed.
#include <memory>
#include <vector>

#include "engine/World.h"
#include "engine/tween/Tween.h"

namespace engine {

class TweenSystem : public System {
  public:
    Tween* Add(std::unique_ptr<Tween> tween);
    // Kills every tween tied to `target`; with `complete` each jumps to its end and completes.
    int KillTweensOf(const Object& target, bool complete = false);
    size_t ActiveCount() const;

    unsigned Stages() const override { return StageBit(Stage::Tweens); }
    void OnStage(Stage stage, World& world) override;
    void OnWorldShutdown(World& world) override;

  private:
    std::vector<std::unique_ptr<Tween>> _tweens;
    float _lastRealtime = -1;
};

}  // namespace engine
