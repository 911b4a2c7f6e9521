#include "engine/audio/AudioSource.h"

#include "engine/World.h"
#include "engine/audio/Audio.h"

namespace engine {

namespace {
// Steps the audio backend once per frame, after everything the frame started (delayed starts,
// finished one-shots); the first source of a world brings it in.
class AudioSystem final : public System {
  public:
    unsigned Stages() const override { return StageBit(Stage::EndOfFrame); }
    void OnStage(Stage, World&) override { Audio::Backend().Update(); }
};
}  // namespace

AudioSource::~AudioSource() {
    // A silent backend numbers its voices from 1, so an outdated id could name another source's
    // voice in a new one.
    if (_voice && _generation == Audio::BackendGeneration()) Audio::Backend().DestroyVoice(_voice);
}

VoiceId AudioSource::Voice() {
    // A voice of a backend that has since been replaced is gone with it.
    if (!_voice || _generation != Audio::BackendGeneration()) {
        AudioBackend& backend = Audio::Backend();
        _voice = backend.CreateVoice();
        _generation = Audio::BackendGeneration();
        backend.SetPitch(_voice, _pitch);
        backend.SetVolume(_voice, _volume);
        backend.SetLoop(_voice, _loop);
    }
    return _voice;
}

void AudioSource::Awake() {
    // The system steps the backend once per frame (delayed starts, finished one-shots).
    if (World* world = World::CurrentOrNull()) world->GetSystem<AudioSystem>();
}

void AudioSource::OnDisable() {
    // A disabled or inactive player falls silent, as a switched-off speaker would.
    if (_voice && _generation == Audio::BackendGeneration()) Audio::Backend().Stop(_voice);
}

void AudioSource::SetPitch(float pitch) {
    _pitch = pitch;
    // Without a voice, storing the value is enough: Voice() applies it on creation.
    if (_voice) Audio::Backend().SetPitch(Voice(), pitch);
}

void AudioSource::SetVolume(float volume) {
    _volume = volume < 0 ? 0 : volume > 1 ? 1 : volume;
    if (_voice) Audio::Backend().SetVolume(Voice(), _volume);
}

void AudioSource::SetLoop(bool loop) {
    _loop = loop;
    if (_voice) Audio::Backend().SetLoop(Voice(), loop);
}

void AudioSource::PlayDelayed(float delay) {
    if (!_clip || !IsActiveAndEnabled()) return;
    VoiceId v = Voice();
    Audio::Backend().Play(v, _clip, Audio::Now() + (delay > 0 ? delay : 0));
}

void AudioSource::Stop() {
    if (_voice) Audio::Backend().Stop(Voice());
}

void AudioSource::PlayOneShot(AudioClipPtr clip, float volumeScale) {
    if (!clip || !IsActiveAndEnabled()) return;
    VoiceId v = Voice();
    Audio::Backend().PlayOneShot(v, std::move(clip), volumeScale);
}

bool AudioSource::IsPlaying() {
    return _voice && Audio::Backend().IsPlaying(Voice());
}

std::unique_ptr<Component> AudioSource::Clone() const {
    auto copy = std::make_unique<AudioSource>();
    // The voice stays behind, because each source destroys its own; the copy is silent until it is
    // played.
    copy->_clip = _clip;
    copy->_pitch = _pitch;
    copy->_volume = _volume;
    copy->_loop = _loop;
    return copy;
}

}  // namespace engine
