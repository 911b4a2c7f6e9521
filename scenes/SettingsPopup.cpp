#include "scenes/SettingsPopup.h"

#include "data/Preference.h"
#include "engine/GamePause.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "scenes/SceneManager.h"

namespace Kelvarro {

namespace {
void SetPause(engine::PauseReason reason, bool on) {
    engine::World* world = engine::World::CurrentOrNull();
    if (world && !world->IsShuttingDown()) engine::GamePause::Of(*world).Set(reason, on);
}
}  // namespace

void SettingsPopup::Awake() {
    using Setter = void (Preference::*)(bool);
    auto bind = [](const engine::Ref<engine::Toggle>& toggle, Setter set) {
        if (engine::Toggle* t = toggle.Get())
            t->AddValueChangedListener([set](bool on) {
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

void SettingsPopup::Init(const std::any&) {
    _closing = false;
    if (Preference* options = Preference::Instance()) {
        if (sfxToggle) sfxToggle->SetIsOnWithoutNotify(options->SfxOn());
        if (musicToggle) musicToggle->SetIsOnWithoutNotify(options->MusicOn());
        if (vibrationToggle) vibrationToggle->SetIsOnWithoutNotify(options->VibrationOn());
    }
    SetPause(engine::PauseReason::Popup, true);
}

void SettingsPopup::OnShown() {
    // Only now: the pop-in and the shield's fade run on game time.
    if (!_closing) SetPause(engine::PauseReason::Menu, true);
}

void SettingsPopup::AnimateOut() {
    Resume();
    Popup::AnimateOut();
}

void SettingsPopup::Close() {
    if (_closing) return;
    _closing = true;
    if (SceneManager* manager = SceneManager::Instance()) manager->ClosePopup();
}

void SettingsPopup::Resume() {
    SetPause(engine::PauseReason::Menu, false);
    SetPause(engine::PauseReason::Popup, false);
}

}  // namespace Kelvarro
