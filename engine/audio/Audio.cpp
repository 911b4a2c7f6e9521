/*
 * Holds the one audio backend of the process and creates a silent one on first use if none is
 * installed. Replacing it destroys the old backend, so a reference from Backend() must not be kept
 * across SetBackend.
 */
#include "engine/audio/Audio.h"

#include "engine/Clock.h"
#include "engine/World.h"
#include "engine/audio/SilentAudioBackend.h"

namespace engine::Audio {

namespace {
std::unique_ptr<AudioBackend>& Slot() {
    static std::unique_ptr<AudioBackend> backend;
    return backend;
}
uint64_t g_generation = 1;
}  // namespace

AudioBackend& Backend() {
    if (!Slot()) Slot() = std::make_unique<SilentAudioBackend>();
    return *Slot();
}

uint64_t BackendGeneration() {
    return g_generation;
}

void SetBackend(std::unique_ptr<AudioBackend> backend) {
    Slot() = std::move(backend);
    // The silent backend made on demand in Backend() does not raise this.
    ++g_generation;
}

void UseSilent() {
    SetBackend(std::make_unique<SilentAudioBackend>());
}

double Now() {
    if (World* world = World::CurrentOrNull()) return world->GetClock().Now();
    static SteadyClock steady;
    return steady.Now();
}

}  // namespace engine::Audio
