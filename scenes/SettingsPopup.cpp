/*
 * Connects the toggles and the close button to their actions once, in Awake, and copies the stored
 * preferences into the toggles at each Init. Widgets that are not set are skipped.
 */
#include "scenes/SettingsPopup.h"

#include "data/Preference.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"

namespace Kelvarro {

void SettingsPopup::Awake() {
    using Setter = void (Preference::*)(bool);
    auto bind = [](const engine::Ref<engine::Toggle>& toggle, Setter set) {
        if (engine::Toggle* t = toggle.Get())
            t->AddValueChangedListener([set](bool on) {
                // The preferences are looked up at each change, not captured, so no pointer to
                // them is kept between changes.
                if (Preference* options = Preference::Instance()) (options->*set)(on);
            });
    };
    bind(sfxToggle, &Preference::SetSfxOn);
    bind(musicToggle, &Preference::SetMusicOn);
    bind(vibrationToggle, &Preference::SetVibrationOn);
    engine::Ref<SettingsPopup> self(this);
    if (engine::Button* close = closeButton.Get())
        close->onClick.AddListener([self] {
            if (self) self->Close();
        });
}

void SettingsPopup::Init(const std::any& data) {
    PausingPopup::Init(data);
    if (Preference* options = Preference::Instance()) {
        // Setting the toggles without notifying keeps the listeners from Awake from writing the
        // values just read back into the preferences.
        if (sfxToggle) sfxToggle->SetIsOnWithoutNotify(options->SfxOn());
        if (musicToggle) musicToggle->SetIsOnWithoutNotify(options->MusicOn());
        if (vibrationToggle) vibrationToggle->SetIsOnWithoutNotify(options->VibrationOn());
    }
}

}  // namespace Kelvarro
