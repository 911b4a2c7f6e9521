#pragma once
// What coins buy and what a won level pays. Every change of the coins goes through
// Profile::SetCoinAmount, so the bus announces CoinAmountChanged and the profile is saved.
#include <cstdint>
#include <string>
#include <string_view>

namespace Kelvarro {

class Profile;
struct SkinRecord;

namespace Wallet {

// Coins a won level pays when the level table names none: 20 at level 1, 2 more a level, at
// most 100.
int32_t DefaultCoinsForLevel(int32_t level);
// Adds `amount` coins (a negative amount takes them), held within 0 and the largest count a
// save can hold, so that no amount wraps around. Returns what was added (less than `amount`
// at the edges).
int32_t AddCoins(Profile& profile, int32_t amount);
// A count of coins short enough for a small box: in full below 10,000, else three figures at
// most with K, M or B, cut rather than rounded so it never shows more than there is (12.3K,
// 999K, 1.2M, 2.1B for the largest count).
std::string ShortCount(int32_t count);

enum class Result { Bought, Selected, AlreadyOwned, TooDear, NotOwned, NoProfile };
const char* ToString(Result result);

bool Owns(Profile& profile, std::string_view skin);
// Needs coins of at least the price: takes them, unlocks the skin (which selects it) and
// announces BuyCharacter with the skin's name. A skin already owned is neither bought again
// nor charged.
Result BuySkin(Profile& profile, const SkinRecord& skin);
// An owned skin becomes the current one and CharacterSkinChanged is announced with its name.
Result SelectSkin(Profile& profile, std::string_view skin);

}  // namespace Wallet
}  // namespace Kelvarro
