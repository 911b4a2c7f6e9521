#pragma once
// Sound effects and music by key. A key is a clip name: the authored clips first, then the clip
// of that name under "Sounds/" in the game's assets, kept once found. Plain effects overlap as
// one-shots on one player; pitched effects take a player each from a pool that gets them back
// when their clip has had time to finish. The option switches gate every start.
#include <map>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

namespace Kelvarro {

class SoundManager : public engine::Component {
  public:
    // The manager created last, or null once it is gone.
    static SoundManager* Instance() { return _instance.Get(); }

    void PlaySfx(const std::string& key);
    void PlaySfx(const std::string& key, float pitch);
    void PlayMusic(const std::string& key, bool loop = true, float delay = 0);
    bool MusicPlaying() const { return !_currentMusicKey.empty(); }
    bool IsMusicPlaying(const std::string& music) const {
        return !_currentMusicKey.empty() && _currentMusicKey == music;
    }
    void StopMusic();
    void ResumeMusic();
    void SetLoopMusic(bool value);
    // The music switch was turned: off stops the music at once (its key is kept), on starts it
    // again from the top.
    void MusicSwitched(bool on);
    // True while an advertisement holds the music back.
    bool MusicHeld() const { return _musicHeld; }

    engine::AudioClipPtr GetAudioClip(const std::string& key);
    engine::AudioClipPtr LoadAudioClip(const std::string& key);

    void Awake() override;
    // Follows the music switch, and silences the music while an advertisement covers the game
    // (its close lets it play again).
    void Update() override;

    // Authored: clips known by their own names.
    std::vector<engine::AudioClipPtr> clips;

    // For tests and traces.
    engine::AudioSource* SfxPlayer() const { return _sfxPlayer.Get(); }
    engine::AudioSource* MusicPlayer() const { return _musicPlayer.Get(); }
    const std::vector<engine::Ref<engine::AudioSource>>& IdlePitchedPlayers() const {
        return _pitchedSfxPlayers;
    }
    bool IsClipKnown(const std::string& key) const { return _dict.count(key) > 0; }
    const std::string& CurrentMusicKey() const { return _currentMusicKey; }
    // Effects started so far and the key of the last one, for a trace of the run.
    int SfxPlayedCount() const { return _nSfxPlayed; }
    const std::string& LastSfxKey() const { return _lastSfxKey; }

  private:
    engine::Ref<engine::AudioSource> _sfxPlayer;
    engine::Ref<engine::AudioSource> _musicPlayer;
    std::string _currentMusicKey;
    std::vector<engine::Ref<engine::AudioSource>> _pitchedSfxPlayers;
    std::map<std::string, engine::AudioClipPtr> _dict;
    bool _musicHeld = false;
    bool _musicWasOn = true;  // the switch as the last frame found it
    int _nSfxPlayed = 0;
    std::string _lastSfxKey;

    static inline engine::Ref<SoundManager> _instance;
};

}  // namespace Kelvarro
