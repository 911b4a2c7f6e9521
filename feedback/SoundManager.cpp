#include "feedback/SoundManager.h"

#include "data/Preference.h"
#include "engine/GameObject.h"
#include "engine/GamePause.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/audio/Resources.h"
#include "engine/tween/Tweens.h"

namespace Kelvarro {

namespace {
// The switches; a game shutting down (no Preference any more) plays nothing.
bool SfxOn() {
    Preference* p = Preference::Instance();
    return p && p->SfxOn();
}
bool MusicOn() {
    Preference* p = Preference::Instance();
    return p && p->MusicOn();
}
}  // namespace

void SoundManager::Awake() {
    _instance = this;
    _musicWasOn = MusicOn();

    auto players = GetGameObject().GetComponents<engine::AudioSource>();
    if (players.size() < 2) {
        players.clear();
        players.push_back(GetGameObject().AddComponent<engine::AudioSource>());
        players.push_back(GetGameObject().AddComponent<engine::AudioSource>());
    }
    _sfxPlayer = players[0];
    _musicPlayer = players[1];

    for (size_t i = 0; i < clips.size(); ++i) {
        const engine::AudioClipPtr& clip = clips[i];
        if (!clip) {
            engine::Log::Error("SoundManager: authored clip " + std::to_string(i) + " is empty");
            return;
        }
        if (!_dict.emplace(clip->Name(), clip).second) {
            engine::Log::Error("SoundManager: authored clip '" + clip->Name() +
                               "' is listed twice");
            return;
        }
    }
}

engine::AudioClipPtr SoundManager::GetAudioClip(const std::string& key) {
    auto it = _dict.find(key);
    if (it != _dict.end()) return it->second;
    return LoadAudioClip(key);
}

engine::AudioClipPtr SoundManager::LoadAudioClip(const std::string& key) {
    engine::AudioClipPtr clip;
    try {
        clip = engine::Resources::LoadAudioClip("Sounds/" + key);
    } catch (...) {
        return nullptr;  // a broken file is as good as none; the next request tries again
    }
    if (clip) _dict[key] = clip;
    return clip;
}

void SoundManager::PlaySfx(const std::string& key) {
    if (!SfxOn()) return;
    engine::AudioClipPtr clip = GetAudioClip(key);
    if (!clip || !_sfxPlayer) return;
    _sfxPlayer->PlayOneShot(clip);
    ++_nSfxPlayed;
    _lastSfxKey = key;
}

void SoundManager::PlaySfx(const std::string& key, float pitch) {
    if (!SfxOn()) return;
    engine::AudioClipPtr clip = GetAudioClip(key);
    if (!clip) return;

    engine::AudioSource* player = nullptr;
    while (!player && !_pitchedSfxPlayers.empty()) {
        player = _pitchedSfxPlayers.front().Get();  // a player destroyed meanwhile is skipped
        _pitchedSfxPlayers.erase(_pitchedSfxPlayers.begin());
    }
    if (!player) player = GetGameObject().AddComponent<engine::AudioSource>();

    player->SetPitch(pitch);
    player->PlayOneShot(clip);
    ++_nSfxPlayed;
    _lastSfxKey = key;
    // Back to the pool after the clip's length at normal pitch, in real time; the call ends
    // silently with the manager.
    engine::Ref<engine::AudioSource> returning = player;
    engine::Tweens::DelayedCall(clip->Length(), [this, returning] {
        if (returning) _pitchedSfxPlayers.push_back(returning);
    })->SetTarget(*this);
}

void SoundManager::PlayMusic(const std::string& key, bool loop, float delay) {
    if (!MusicOn() || key == _currentMusicKey) return;
    engine::AudioClipPtr clip = GetAudioClip(key);
    if (!clip || !_musicPlayer) return;
    _currentMusicKey = key;
    _musicPlayer->Stop();
    // The music becomes the player's own clip, so that it loops, and so that resuming plays it
    // again (a one-shot would sound once and leave the player silent).
    _musicPlayer->SetClip(clip);
    _musicPlayer->SetLoop(loop);
    if (!_musicHeld) _musicPlayer->PlayDelayed(delay);
}

void SoundManager::MusicSwitched(bool on) {
    if (!_musicPlayer || _currentMusicKey.empty()) return;
    if (!on) {
        _musicPlayer->Stop();
        return;
    }
    if (!_musicHeld && !_musicPlayer->IsPlaying()) _musicPlayer->Play();
}

void SoundManager::Update() {
    // Whoever turns the music switch (the settings, a test), the music follows it.
    const bool musicOn = MusicOn();
    if (musicOn != _musicWasOn) {
        _musicWasOn = musicOn;
        MusicSwitched(musicOn);
    }
    const auto* pause = engine::World::Current().FindSystem<engine::GamePause>();
    const bool ad = pause && pause->Has(engine::PauseReason::Advertisement);
    if (ad == _musicHeld || !_musicPlayer) return;
    _musicHeld = ad;
    if (ad)
        _musicPlayer->Stop();
    else
        ResumeMusic();
}

void SoundManager::StopMusic() {
    _currentMusicKey.clear();
    if (_musicPlayer) _musicPlayer->Stop();
}

void SoundManager::ResumeMusic() {
    if (!MusicOn() || _musicHeld || _currentMusicKey.empty() || !_musicPlayer ||
        _musicPlayer->IsPlaying())
        return;
    _musicPlayer->Play();
}

void SoundManager::SetLoopMusic(bool value) {
    if (_musicPlayer) _musicPlayer->SetLoop(value);
}

}  // namespace Kelvarro
