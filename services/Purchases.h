#pragma once
// The game's side of the store. At every start it restores what the player bought, so a player
// who paid to remove the ads is VIP again before any advertisement could come up (VIP is never
// saved with the profile); a purchase of "no_ads" that succeeds sets Profile.Vip and announces
// IapPurchased with the product. The store's own sheet covers the game meanwhile (the shop
// beneath holds the play still); a cancelled purchase changes nothing, a failed one tells the
// player in a short message.
#include <optional>
#include <string>

#include "core/Singleton.h"

namespace sdk {
struct StoreError;
struct StorePurchase;
class Store;
}  // namespace sdk

namespace Kelvarro {

class Purchases : public Singleton<Purchases> {
  public:
    static constexpr const char* NoAdsProduct = "no_ads";
    static constexpr const char* FailedMessage = "The purchase failed. Please try again";

    // Subscribes to the store and restores; acts on the first call only.
    void Init();
    // Buys the product; nothing while a purchase is under way, or when it is owned already.
    void Buy(const std::string& product);
    std::string PriceOf(const std::string& product) const;

    bool Restored() const { return _restored; }
    bool PurchaseUnderWay() const { return _underWay.has_value(); }
    // The outcome of the last purchase: "bought", "cancelled", "failed".
    const std::string& LastOutcome() const { return _lastOutcome; }

  private:
    static sdk::Store* Store();
    void Grant(const std::string& product);
    void OnSucceeded(const sdk::StorePurchase& purchase);
    void OnCancelled(const std::string& product);
    void OnFailed(const std::string& product, const sdk::StoreError& error);
    void OnRestored(const std::vector<sdk::StorePurchase>& purchases);
    void EndPurchase(const std::string& outcome);

    bool _initialized = false;
    bool _restored = false;
    std::optional<std::string> _underWay;
    std::string _lastOutcome;
};

}  // namespace Kelvarro
