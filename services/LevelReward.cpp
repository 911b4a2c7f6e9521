/*
 * Pays a won level once and lets one watched video pay it again. OnLevelEnd creates the Payment
 * record whose presence switches on the button and the count-up; until then Update does nothing. A
 * click lends that record to the video's callback, which changes it without touching the
 * component, and Update picks up the new total and button state on the next frame.
 */
#include "services/LevelReward.h"

#include <algorithm>
#include <string>

#include "data/Profile.h"
#include "data/Wallet.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "services/Ads.h"

namespace Kelvarro {

void LevelReward::Start() {
    if (engine::GameObject* go = panel.Get()) go->SetActive(false);
    engine::Ref<LevelReward> self(this);
    if (engine::Button* button = doubleButton.Get())
        button->onClick.AddListener([self] {
            if (self) self->OnClickDouble();
        });
}

void LevelReward::OnLevelEnd(bool won) {
    // The record is not reset here, so a repeated win pays nothing more. Without a profile no
    // record is made, and a later call can still pay.
    if (!won || _paid) return;
    Profile* profile = Profile::Instance();
    if (!profile) return;
    const int32_t level = profile->Level();
    _levelCoins = std::max<int32_t>(
        0, coinsForLevel ? coinsForLevel(level) : Wallet::DefaultCoinsForLevel(level));
    _paid = std::make_shared<Payment>();
    // What the profile took: less than the level's coins near the largest count it holds.
    _paid->coins = Wallet::AddCoins(*profile, _levelCoins);
    _shown = 0;
    if (engine::GameObject* go = panel.Get()) go->SetActive(true);
    ShowButton();
}

void LevelReward::OnClickDouble() {
    if (!_paid || _paid->doubled || _paid->videoUnderWay) return;
    Ads* ads = Ads::Instance();
    if (!ads) return;
    // Set before the request, so an outcome delivered inside the call is not overwritten and the
    // button left dimmed.
    _paid->videoUnderWay = true;
    ShowButton();
    std::shared_ptr<Payment> payment = _paid;
    const int32_t coins = _levelCoins;
    ads->ShowRewardedVideo(DoublePlace, [payment, coins](RewardedVideoState outcome) {
        OnVideo(payment, coins, outcome);
    });
}

void LevelReward::OnVideo(const std::shared_ptr<Payment>& payment, int32_t levelCoins,
                          RewardedVideoState outcome) {
    // Cleared on every outcome, so a video closed early or failed can be tried again.
    payment->videoUnderWay = false;
    if (outcome == RewardedVideoState::Closed) Ads::ShowMessage(ClosedEarlyMessage);
    if (outcome != RewardedVideoState::Watched || payment->doubled) return;
    payment->doubled = true;
    if (Profile* profile = Profile::Instance())
        payment->coins += Wallet::AddCoins(*profile, levelCoins);
    engine::Log::Info("coins: the rewarded video doubled the level's " +
                      std::to_string(levelCoins) + " coins");
}

void LevelReward::ShowButton() {
    engine::Button* button = doubleButton.Get();
    if (!button || !_paid) return;
    button->GetGameObject().SetActive(!_paid->doubled);
    // Read, never made: a game without advertising has no video to offer.
    engine::World* world = engine::World::CurrentOrNull();
    Ads* ads = world ? world->FindObjectOfType<Ads>() : nullptr;
    button->SetInteractable(!_paid->videoUnderWay && ads && ads->RewardedVideoReady());
}

void LevelReward::Update() {
    if (!_paid) return;
    ShowButton();
    const float target = static_cast<float>(_paid->coins);
    if (_shown < target) {
        // The speed follows the level's coins, not the total: 20 coins give 20 / 0.8 = 25 a
        // second, and doubling to 40 takes another 0.8 seconds.
        const float step = std::max(1.0f, static_cast<float>(_levelCoins)) / CountUpSeconds;
        _shown = std::min(target, _shown + step * engine::Time::UnscaledDeltaTime());
    }
    if (engine::Text* text = amountText.Get()) text->text = "+" + std::to_string(Shown());
}

}  // namespace Kelvarro
