#pragma once
// The engine's audio output on OpenAL Soft. Each voice owns one source for its own clip and
// borrows sources from a shared pool for its one-shots; clip buffers are made on first use.
#include <AL/al.h>
#include <AL/alc.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace platform::sdl {

class OpenAlBackend final : public engine::AudioBackend {
  public:
    // Null when no device or context can be opened.
    static std::unique_ptr<OpenAlBackend> Open();
    ~OpenAlBackend() override;

    const char* Name() const override { return "openal"; }
    engine::VoiceId CreateVoice() override;
    void DestroyVoice(engine::VoiceId voice) override;
    void SetPitch(engine::VoiceId voice, float pitch) override;
    void SetVolume(engine::VoiceId voice, float volume) override;
    void SetLoop(engine::VoiceId voice, bool loop) override;
    void Play(engine::VoiceId voice, engine::AudioClipPtr clip, double startAt) override;
    void Stop(engine::VoiceId voice) override;
    void PlayOneShot(engine::VoiceId voice, engine::AudioClipPtr clip, float volumeScale) override;
    bool IsPlaying(engine::VoiceId voice) override;
    void Update() override;

    const char* DeviceName() const;

  private:
    OpenAlBackend(ALCdevice* device, ALCcontext* context) : _device(device), _context(context) {}
    struct OneShot {
        ALuint source;
        float volumeScale;
    };
    struct Voice {
        ALuint source = 0;
        float pitch = 1, volume = 1;
        bool loop = false;
        engine::AudioClipPtr pendingClip;  // a delayed play not yet started
        double pendingAt = 0;
        std::vector<OneShot> oneShots;
    };
    Voice* Find(engine::VoiceId voice);
    ALuint BufferFor(const engine::AudioClip& clip);
    ALuint TakeSource();
    void ReleaseSource(ALuint source);
    static bool SourcePlaying(ALuint source);
    void Reclaim(Voice& v);
    // Lets what is still sounding finish before the device closes.
    void Drain();

    ALCdevice* _device;
    ALCcontext* _context;
    std::map<engine::VoiceId, Voice> _voices;
    std::map<uint64_t, ALuint> _buffers;
    std::vector<ALuint> _freeSources;
    int _sourceCount = 0;
    engine::VoiceId _next = 1;
};

}  // namespace platform::sdl
