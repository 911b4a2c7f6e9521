#include "content/GameplaySceneHud.h"

#include <string>

#include "battle/Fighter.h"
#include "battle/Gameplay.h"
#include "battle/Player.h"
#include "battle/Weapon.h"
#include "data/Profile.h"
#include "engine/Math.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "feedback/SoundManager.h"

namespace Kelvarro::Content {

void MusicStart::Start() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlayMusic(MusicKey);
}

void LevelLabel::Start() {
    Profile* profile = Profile::Instance();
    if (engine::Text* text = label.Get())
        text->text = "Level " + std::to_string(profile ? profile->Level() : 1);
}

void ResultPanel::LateUpdate() {
    engine::Image* image = panel.Get();
    const engine::Text* text = title.Get();
    if (image) image->SetEnabled(text && !text->text.empty());
}

float CooldownSweep::Remaining() const {
    const Gameplay* gameplay = Gameplay::Instance();
    const Player* hero = gameplay ? gameplay->player.Get() : nullptr;
    const Fighter* body = hero ? hero->fighter.Get() : nullptr;
    const Weapon* weapon = body ? body->CurrentWeapon() : nullptr;
    if (!weapon || !gameplay->IsStartWar()) return 0;
    bool attack = action == Action::Attack;
    float cooldown = attack ? weapon->timePerAttack : weapon->timePerThrow;
    float since = attack ? hero->TimeAttack() : hero->TimeThrow();
    if (cooldown <= 0) return 0;
    return engine::Mathf::Clamp01(1 - since / cooldown);
}

void CooldownSweep::LateUpdate() {
    engine::Image* image = sweep.Get();
    if (!image) return;
    engine::Button* b = button.Get();
    float left = b && b->TakesPresses() ? 0 : Remaining();
    image->fillAmount = left;
    image->SetEnabled(left > 0);
}

}  // namespace Kelvarro::Content
