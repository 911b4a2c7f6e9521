#pragma once
// What a won level pays, shown on its result: the level's coins go to the profile as the win
// comes up, the result counts "+N" up to them, and a "x2" button offers a rewarded video (place
// "double_coins") that, once granted, pays the level's coins once more. The second payment
// comes once however the video ends and whatever the player does meanwhile; a video closed
// early pays nothing and says that it must be watched to the end, one failing pays nothing
// (the advertising layer tells the player why). While no video can be shown the button is
// dimmed and takes no presses. A lost level pays nothing. "+N" is what the profile took, which
// is less than the level's coins only at the largest count it holds.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine

namespace Kelvarro {

enum class RewardedVideoState;

class LevelReward : public engine::Component {
  public:
    static constexpr const char* DoublePlace = "double_coins";
    static constexpr float CountUpSeconds = 0.8f;  // real time from 0 to the amount
    static constexpr const char* ClosedEarlyMessage =
        "Watch the video to the end to double your coins";

    // Authored.
    engine::Ref<engine::GameObject> panel;  // the "+N" and the x2 button, shown on a win
    engine::Ref<engine::Text> amountText;
    engine::Ref<engine::Button> doubleButton;
    // The coins a won level pays, from the level table; none: 20 at level 1, 2 more a level.
    std::function<int32_t(int32_t level)> coinsForLevel;

    // Told of the level's end before the profile's level moves on.
    void OnLevelEnd(bool won);
    void OnClickDouble();

    int32_t LevelCoins() const { return _levelCoins; }
    // Coins this level has paid so far: its coins on a win, twice that once doubled.
    int32_t Paid() const { return _paid ? _paid->coins : 0; }
    bool Doubled() const { return _paid && _paid->doubled; }
    // The number "+N" shows now, on its way up to Paid().
    int32_t Shown() const { return static_cast<int32_t>(_shown); }

    void Start() override;
    void Update() override;

  private:
    // Shared with the video's callback, which may come after this level has gone.
    struct Payment {
        int32_t coins = 0;
        bool doubled = false;
        bool videoUnderWay = false;
    };
    static void OnVideo(const std::shared_ptr<Payment>& payment, int32_t levelCoins,
                        RewardedVideoState outcome);
    void ShowButton();

    int32_t _levelCoins = 0;
    std::shared_ptr<Payment> _paid;
    float _shown = 0;
};

}  // namespace Kelvarro
