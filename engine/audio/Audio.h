#pragma once
// The process's audio output. The program installs one at start; until then, and whenever no
// device can be opened, the silent backend keeps every player's state by time.
#include <memory>

#include "engine/audio/AudioBackend.h"

namespace engine::Audio {

AudioBackend& Backend();
// Counts installs, so that players notice their voices belong to a replaced backend.
uint64_t BackendGeneration();
void SetBackend(std::unique_ptr<AudioBackend> backend);
void UseSilent();
// The audio time line: the current world's clock, or the steady clock without a world.
double Now();

}  // namespace engine::Audio
