#pragma once
// The kinds of event on the bus; each value is also the index of its listener slot.
namespace Kelvarro {

enum class EventType : int {
    IapPurchased = 0,
    ProfileReloaded = 1,
    CharacterSkinChanged = 2,
    ThemeChanged = 3,
    CoinAmountChanged = 4,
    KeyAmountChanged = 5,
    LevelComplete = 6,
    RestartLevel = 7,
    VipChanged = 8,
    ConfigsLoaded = 9,
    AvaibleItem = 10,
    NewItem = 11,
    LevelPregressChanged = 12,
    ShowBackgroundGameplay = 13,
    BuyCharacter = 14,
};

inline constexpr int EventTypeCount = 15;

const char* ToString(EventType type);

}  // namespace Kelvarro
