#pragma once
// Steps the audio backend once per frame, after everything the frame started.
#include "engine/World.h"

namespace engine {

class AudioSystem final : public System {
  public:
    void OnStage(Stage stage, World& world) override;
};

}  // namespace engine
