/*
 * Holds the coin arithmetic and the shop's rules, working on a Profile passed in by the caller.
 * Buying and selecting test their conditions first, change the profile next and announce the event
 * last, so a refused request changes nothing. The outcome comes back as a Result, not as an
 * exception.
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
// Without an event manager the change still stands and simply goes unannounced.
void Announce(EventType type, std::string_view skin) {
    if (EventManager* bus = EventManager::Instance()) bus->Annouce(type, std::string(skin));
}
}  // namespace

// Levels below 1 pay as level 1. Level 5 gives 20 + 2 * 4 = 28, and the limit of 100 is reached at
// level 41. The 64-bit sum keeps very high levels from overflowing.
int32_t DefaultCoinsForLevel(int32_t level) {
    const int64_t coins = 20 + 2 * (static_cast<int64_t>(std::max<int32_t>(level, 1)) - 1);
    return static_cast<int32_t>(std::min<int64_t>(coins, 100));
}

// With 30 coins and an amount of -50 the sum is -20, the profile is set to 0 and the result is
// -30.
int32_t AddCoins(Profile& profile, int32_t amount) {
    const int32_t before = profile.CoinAmount();
    const int64_t sum = static_cast<int64_t>(before) + amount;
    const auto after =
        static_cast<int32_t>(std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max()));
    profile.SetCoinAmount(after);
    return static_cast<int32_t>(static_cast<int64_t>(after) - before);
}

std::string ShortCount(int32_t shown) {
    const int64_t count = shown;
    if (count < 10000) return std::to_string(count);  // negatives too, which coins never are
    static constexpr struct {
        int64_t unit;
        char mark;
    } units[] = {{1000000000, 'B'}, {1000000, 'M'}, {1000, 'K'}};
    // The largest unit that fits wins, so the table must stay in falling order. 12345 skips B and
    // M, then gives whole 12 and tenth 123 % 10 = 3.
    for (const auto& u : units) {
        if (count < u.unit) continue;
        const int64_t whole = count / u.unit;
        if (whole >= 100) return std::to_string(whole) + u.mark;
        // One decimal below a hundred of the unit: 12.3K, 2.1B.
        const int64_t tenth = count / (u.unit / 10) % 10;
        return std::to_string(whole) + "." + std::to_string(tenth) + u.mark;
    }
    return std::to_string(count);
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

// A profile without a skin list owns nothing.
bool Owns(Profile& profile, std::string_view skin) {
    const std::vector<std::string>* skins = profile.Skins();
    return skins && std::find(skins->begin(), skins->end(), skin) != skins->end();
}

Result BuySkin(Profile& profile, const SkinRecord& skin) {
    if (!profile.Data()) return Result::NoProfile;
    if (Owns(profile, skin.name)) return Result::AlreadyOwned;
    // Must come before AddCoins, which stops at 0: taking 80 from 50 coins would leave 0 and still
    // unlock the skin.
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
