#include "content/Manifest.h"

namespace Kelvarro::Content {

const std::vector<std::string>& SoundKeys() {
    // The swing, the hit of a thrown weapon and the fall (battle/), made by tools/soundgen.
    static const std::vector<std::string> keys{"slash01", "melee_hit3", "dead02"};
    return keys;
}

const std::vector<std::string>& ButtonNames() {
    static const std::vector<std::string> names{
        "settingButton", "refreshButton", "eraseButton", "fightButton", "throwButton",
        "attackButton", "nextButton", "replayButton",
        // the settings popup
        "sfxToggle", "musicToggle", "vibrationToggle", "closeButton"};
    return names;
}

}  // namespace Kelvarro::Content
