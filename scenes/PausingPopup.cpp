/*
 * Ties two pause reasons to a popup's life: Popup is set by Init, Menu by OnShown, and Resume
 * clears both when the out transition starts or the component is disabled.
 */
#include "scenes/PausingPopup.h"

#include "engine/GamePause.h"
#include "engine/World.h"
#include "scenes/SceneManager.h"

namespace Kelvarro {

namespace {
void SetPause(engine::PauseReason reason, bool on) {
    engine::World* world = engine::World::CurrentOrNull();
    if (world && !world->IsShuttingDown()) engine::GamePause::Of(*world).Set(reason, on);
}
}  // namespace

void PausingPopup::Init(const std::any&) {
    _closing = false;
    SetPause(engine::PauseReason::Popup, true);
}

void PausingPopup::OnShown() {
    // Only now: the pop-in and the shield's fade run on game time.
    if (!_closing) SetPause(engine::PauseReason::Menu, true);
}

void PausingPopup::AnimateOut() {
    Resume();
    Popup::AnimateOut();
}

void PausingPopup::Close() {
    // ClosePopup is queued and closes whichever popup is on top, so a second request would close
    // the one below.
    if (_closing) return;
    _closing = true;
    if (SceneManager* manager = SceneManager::Instance()) manager->ClosePopup();
}

void PausingPopup::Resume() {
    SetPause(engine::PauseReason::Menu, false);
    SetPause(engine::PauseReason::Popup, false);
}

}  // namespace Kelvarro
