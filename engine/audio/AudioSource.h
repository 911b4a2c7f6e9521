#pragma once
// One playback voice on an object: its own clip with pitch, volume and loop, delayed play, and
// one-shots mixed over whatever it already plays.
#include "engine/Component.h"
#include "engine/audio/AudioBackend.h"

namespace engine {

class AudioSource : public Component {
  public:
    AudioSource() = default;
    ~AudioSource() override;

    const AudioClipPtr& Clip() const { return _clip; }
    void SetClip(AudioClipPtr clip) { _clip = std::move(clip); }
    float Pitch() const { return _pitch; }
    void SetPitch(float pitch);
    float Volume() const { return _volume; }
    void SetVolume(float volume);
    bool Loop() const { return _loop; }
    void SetLoop(bool loop);

    // Starts the own clip from the beginning; nothing without a clip.
    void Play() { PlayDelayed(0); }
    // Starts the own clip after `delay` seconds of real time.
    void PlayDelayed(float delay);
    void Stop();
    void PlayOneShot(AudioClipPtr clip, float volumeScale = 1.0f);
    // True while the own clip is due or sounding, or a one-shot still sounds.
    bool IsPlaying();

    void Awake() override;
    void OnDisable() override;
    std::unique_ptr<Component> Clone() const override;

    // The backend voice, created on first use (tests look into the silent backend with it).
    VoiceId Voice();

  private:
    AudioClipPtr _clip;
    float _pitch = 1;
    float _volume = 1;
    bool _loop = false;
    VoiceId _voice = 0;
    uint64_t _generation = 0;
};

}  // namespace engine
