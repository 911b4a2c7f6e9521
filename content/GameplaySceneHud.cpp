/*
 * Polls the profile, the duel and the drawing camera and writes what it finds into texts, images
 * and rects that the scene builder has wired in. The music and the level label act once, at Start;
 * the coin count, the cooldown sweeps and the hint are worked out again in LateUpdate, so they
 * follow changes without being told of them. The shop button instead changes only when Show is
 * called. References are checked before use, so a missing object leaves its element as it was or
 * at a default.
 */
#include "content/GameplaySceneHud.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/Fighter.h"
#include "battle/Gameplay.h"
#include "battle/Player.h"
#include "battle/Weapon.h"
#include "data/Profile.h"
#include "data/Wallet.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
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

void CoinCounter::Start() {
    Profile* profile = Profile::Instance();
    // All three start equal, so opening a level shows the count at once, with no roll up from
    // zero.
    _shown = _from = _to = profile ? profile->CoinAmount() : 0;
    if (engine::Text* text = label.Get()) text->text = Wallet::ShortCount(_shown);
}

void CoinCounter::LateUpdate() {
    Profile* profile = Profile::Instance();
    const int32_t coins = profile ? profile->CoinAmount() : 0;
    // A change in mid-roll starts again from the number on show, so the count never jumps. From
    // 100 to 150, halfway through RollSeconds shows 125.
    if (coins != _to) {
        _from = _shown;
        _to = coins;
        _rolled = 0;
    }
    if (_rolled < 1) {
        _rolled = std::min(1.0f, _rolled + engine::Time::UnscaledDeltaTime() / RollSeconds);
        // Worked in double, since the difference of two int32 counts could overflow and float
        // would lose coins in large ones.
        _shown = static_cast<int32_t>(
            std::lround(_from + (static_cast<double>(_to) - _from) * static_cast<double>(_rolled)));
    }
    if (engine::Text* text = label.Get()) text->text = Wallet::ShortCount(_shown);
}

void ShopButtonPresence::Show(bool shown) {
    engine::GameObject* go = button.Get();
    // The scene going away takes the drawing area with it: nothing to show or hide then.
    if (!go || go->IsDestroyPending() || GetGameObject().IsDestroyPending()) return;
    if (go->ActiveSelf() != shown) go->SetActive(shown);
}

float CooldownSweep::Remaining() const {
    const Gameplay* gameplay = Gameplay::Instance();
    const Player* hero = gameplay ? gameplay->player.Get() : nullptr;
    const Fighter* body = hero ? hero->fighter.Get() : nullptr;
    const Weapon* weapon = body ? body->CurrentWeapon() : nullptr;
    // A weapon found means gameplay and hero were found too, so neither is checked again below.
    if (!weapon || !gameplay->IsStartWar()) return 0;
    bool attack = action == Action::Attack;
    float cooldown = attack ? weapon->timePerAttack : weapon->timePerThrow;
    float since = attack ? hero->TimeAttack() : hero->TimeThrow();
    if (cooldown <= 0) return 0;
    // With a cooldown of 2 and 0.5 since the action, 0.75 is left; a longer wait clamps to 0.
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

void AboveTheSheet::LateUpdate() {
    const engine::Camera* eye = camera.Get();
    auto* place = GetComponent<engine::RectTransform>();
    if (!eye || !place) return;
    // The canvas's scale: pixels per canvas unit of the top-level canvas above.
    const engine::Canvas* canvas = nullptr;
    // Runs on to the root without stopping, so the outermost canvas wins.
    for (engine::Transform* node = GetTransform().Parent(); node; node = node->Parent())
        if (auto* c = node->GetGameObject().GetComponent<engine::Canvas>()) canvas = c;
    engine::World& world = engine::World::Current();
    if (!canvas) return;
    const float scale = engine::UiSystem::CanvasScale(canvas->referenceResolution,
                                                      world.ScreenWidth(), world.ScreenHeight());
    const float safeBottom = engine::UiSystem::Of(world).SafeArea(world).yMin;
    const float edge = eye->WorldToScreenPoint({0, sheetTop, 0}).y;
    // Taken before the offsets move, to keep the element's height. With the edge at 900 pixels,
    // the safe bottom at 100, scale 2 and gap 10, the bottom lands at 410.
    const float height = place->offsetMax.y - place->offsetMin.y;
    place->anchorMin.y = place->anchorMax.y = 0;
    place->offsetMin.y = (edge - safeBottom) / scale + gap;
    place->offsetMax.y = place->offsetMin.y + height;
}

}  // namespace Kelvarro::Content
