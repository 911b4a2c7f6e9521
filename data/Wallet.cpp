/*
 * Applies the rules for earning coins and for buying and selecting skins. It keeps no state of its
 * own: coins and owned skins belong to the Profile. BuySkin and SelectSkin make all their checks
 * first, then change the profile, and announce the event last, so listeners are called after the
 * change.
 */
#include "data/Wallet.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/EventManager.h"
#include "data/Profile.h"
#include "data/SkinCatalogue.h"

namespace Kelvarro::Wallet {

namespace {
// Without an event manager the announcement is skipped and the purchase or selection still stands.
void Announce(EventType type, std::string_view skin) {
    if (EventManager* bus = EventManager::Instance()) bus->Annouce(type, std::string(skin));
}
}  // namespace

int32_t DefaultCoinsForLevel(int32_t level) {
    // Levels below 1 pay as level 1, and 64 bits keep a huge level from overflowing. Level 3 pays
    // 24; level 41 is the first to reach 100.
    const int64_t coins = 20 + 2 * (static_cast<int64_t>(std::max<int32_t>(level, 1)) - 1);
    return static_cast<int32_t>(std::min<int64_t>(coins, 100));
}

void AddCoins(Profile& profile, int32_t amount) {
    // Added in 64 bits, then clamped: 5 coins and -8 give 0.
    const int64_t sum = static_cast<int64_t>(profile.CoinAmount()) + amount;
    profile.SetCoinAmount(
        static_cast<int32_t>(std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max())));
}

const char* ToString(Result result) {
    switch (result) {
        case Result::Bought:
            return "bought";
        case Result::Selected:
            return "selected";
        case Result::AlreadyOwned:
            return "already owned";
        case Result::TooDear:
            return "too dear";
        case Result::NotOwned:
            return "not owned";
        case Result::NoProfile:
            return "no profile";
    }
    return "?";
}

bool Owns(Profile& profile, std::string_view skin) {
    const std::vector<std::string>* skins = profile.Skins();
    return skins && std::find(skins->begin(), skins->end(), skin) != skins->end();
}

Result BuySkin(Profile& profile, const SkinRecord& skin) {
    if (!profile.Data()) return Result::NoProfile;
    // Asked before the price, so an owned skin reports AlreadyOwned even when the coins would not
    // cover it.
    if (Owns(profile, skin.name)) return Result::AlreadyOwned;
    if (profile.CoinAmount() < skin.price) return Result::TooDear;
    AddCoins(profile, -skin.price);
    profile.UnlockSkin(skin.name);
    Announce(EventType::BuyCharacter, skin.name);
    return Result::Bought;
}

Result SelectSkin(Profile& profile, std::string_view skin) {
    if (!profile.Data()) return Result::NoProfile;
    if (!Owns(profile, skin)) return Result::NotOwned;
    profile.SetCurrentSkin(skin);
    Announce(EventType::CharacterSkinChanged, skin);
    return Result::Selected;
}

}  // namespace Kelvarro::Wallet
