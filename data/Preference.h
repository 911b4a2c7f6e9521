#pragma once
// The player's three option switches: sound effects, music and vibration. Read from the option
// store when the component is created, written back on every set.
#include "core/Singleton.h"

namespace Kelvarro {

class Preference : public Singleton<Preference> {
  public:
    static constexpr const char* OptionSfx = "Sfx";
    static constexpr const char* OptionMusic = "Music";
    static constexpr const char* OptionVibration = "Vibration";

    bool SfxOn() const { return _sfxOn; }
    void SetSfxOn(bool on);
    bool MusicOn() const { return _musicOn; }
    void SetMusicOn(bool on);
    bool VibrationOn() const { return _vibrationOn; }
    void SetVibrationOn(bool on);

    void Awake() override;

  private:
    bool _sfxOn = true;
    bool _musicOn = true;
    bool _vibrationOn = true;
};

}  // namespace Kelvarro
