#pragma once
// Steps the audio backend once per frame, after everything the frame started.
#include "engine/World.h"

namespace engine {

class AudioSystem final : public System {
  public:
    unsigned Stages() const override { return StageBit(Stage::EndOfFrame); }
    void OnStage(Stage stage, World& world) override;
};

}  // namespace engine
