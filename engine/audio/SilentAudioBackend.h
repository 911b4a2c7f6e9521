#pragma once
// An output with no device: nothing is heard, but every voice knows what it plays and when it
// ends, from the clip lengths, the pitch and Audio::Now(). Headless runs and tests use it.
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

class SilentAudioBackend final : public AudioBackend {
  public:
    const char* Name() const override { return "silent"; }
    VoiceId CreateVoice() override;
    void DestroyVoice(VoiceId voice) override;
    void SetPitch(VoiceId voice, float pitch) override;
    void SetVolume(VoiceId voice, float volume) override;
    void SetLoop(VoiceId voice, bool loop) override;
    void Play(VoiceId voice, AudioClipPtr clip, double startAt) override;
    void Stop(VoiceId voice) override;
    void PlayOneShot(VoiceId voice, AudioClipPtr clip, float volumeScale) override;
    bool IsPlaying(VoiceId voice) override;
    void Update() override;

    // Names of the clips this voice is sounding now (own clip first), for tests and traces.
    std::vector<std::string> Sounding(VoiceId voice);

  private:
    // A clip moving through time: position in clip seconds at `refTime`, advancing at `pitch`.
    struct Track {
        AudioClipPtr clip;
        double startAt = 0, refTime = 0, position = 0;
        bool loop = false;
        double PositionAt(double now, float pitch) const;
        bool SoundsAt(double now, float pitch) const;
    };
    struct Voice {
        float pitch = 1, volume = 1;
        bool loop = false;
        bool hasMain = false;
        Track main;
        std::vector<Track> oneShots;
    };
    Voice* Find(VoiceId voice);
    void Rebase(Voice& v, double now);

    std::map<VoiceId, Voice> _voices;
    VoiceId _next = 1;
};

}  // namespace engine
