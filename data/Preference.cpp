#include "data/Preference.h"

#include "engine/OptionStore.h"

namespace Kelvarro {

namespace {
// Stored as 1 or 0; anything above 0 reads as on, and a key never written reads as on.
bool Read(const char* key) {
    return engine::OptionStore::Shared().GetInt(key, 1) > 0;
}
void Write(const char* key, bool on) {
    engine::OptionStore::Shared().SetInt(key, on ? 1 : 0);
}
}  // namespace

void Preference::Awake() {
    _sfxOn = Read(OptionSfx);
    _musicOn = Read(OptionMusic);
    _vibrationOn = Read(OptionVibration);
}

void Preference::SetSfxOn(bool on) {
    _sfxOn = on;
    Write(OptionSfx, on);
}

void Preference::SetMusicOn(bool on) {
    _musicOn = on;
    Write(OptionMusic, on);
}

void Preference::SetVibrationOn(bool on) {
    _vibrationOn = on;
    Write(OptionVibration, on);
}

}  // namespace Kelvarro
