/*
 * Forwards the end-of-frame stage to whichever backend is current at that moment.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/Audio.h"

namespace engine {

void AudioSystem::OnStage(Stage stage, World& /*world*/) {
    if (stage == Stage::EndOfFrame) Audio::Backend().Update();
}

}  // namespace engine
