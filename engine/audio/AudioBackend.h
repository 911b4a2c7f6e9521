#pragma once
// What an audio output does for the engine's players. One voice per AudioSource: the source's
// own clip (play, delayed play, loop) plus any number of one-shots mixed over it. Pitch and
// volume apply to everything the voice plays. Times are seconds on Audio::Now().
#include <cstdint>
#include <memory>

#include "engine/audio/AudioClip.h"

namespace engine {

using VoiceId = uint32_t;

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual const char* Name() const = 0;

    virtual VoiceId CreateVoice() = 0;
    virtual void DestroyVoice(VoiceId voice) = 0;
    virtual void SetPitch(VoiceId voice, float pitch) = 0;
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    virtual void SetLoop(VoiceId voice, bool loop) = 0;
    // Starts the voice's own clip from the beginning at `startAt`, replacing what it played
    // before; one-shots go on.
    virtual void Play(VoiceId voice, AudioClipPtr clip, double startAt) = 0;
    // Stops the own clip and every one-shot of the voice.
    virtual void Stop(VoiceId voice) = 0;
    virtual void PlayOneShot(VoiceId voice, AudioClipPtr clip, float volumeScale) = 0;
    // True while the own clip is due, playing or looping, or a one-shot still sounds.
    virtual bool IsPlaying(VoiceId voice) = 0;
    // Once per frame: starts delayed plays, reclaims finished one-shots.
    virtual void Update() {}
};

}  // namespace engine
