#pragma once
// The phone's store for in-app purchases: a purchase succeeds, is cancelled by the player or
// fails; a purchase of what the player owns already fails as AlreadyOwned and charges nothing.
// The store keeps what was bought in the player's account and hands it back on a restore,
// which a game runs at every start. Its events reach the game on the engine's main thread.
#include <string>
#include <vector>

#include "sdk/ads/AdMediation.h"

namespace sdk {

// The store's events are of the same kind as the ad SDK's: listeners in the order added.
template <class... Args>
using StoreEvent = AdEvent<Args...>;

struct StoreError {
    int code = 0;
    std::string description;
};

struct StorePurchase {
    std::string product;
    std::string orderId;
    std::string time;  // UTC, when it was bought
};

struct StoreEvents {
    StoreEvent<StorePurchase> purchaseSucceeded;
    StoreEvent<std::string> purchaseCancelled;  // the product
    StoreEvent<std::string, StoreError> purchaseFailed;
    StoreEvent<std::vector<StorePurchase>> purchasesRestored;
};

class Store {
  public:
    virtual ~Store() = default;
    virtual StoreEvents& Events() = 0;
    // The price as the store writes it for the player ("$1.99"); empty for a product it does
    // not sell.
    virtual std::string PriceOf(const std::string& product) = 0;
    virtual void Purchase(const std::string& product) = 0;
    // Answers with purchasesRestored: every purchase the store holds for this player.
    virtual void RestorePurchases() = 0;
};

// Error codes of the stand-in, after a phone store's own.
namespace StoreErrors {
inline constexpr int Declined = 4;        // the payment was declined
inline constexpr int UnknownProduct = 5;  // the store sells nothing of that name
inline constexpr int Busy = 7;            // another purchase is under way
inline constexpr int NotKept = 8;         // the purchase could not be recorded
inline constexpr int AlreadyOwned = 9;    // the player owns it already: nothing was charged
}  // namespace StoreErrors

}  // namespace sdk
