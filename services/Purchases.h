#pragma once
// The game's side of the store. A purchase of "no_ads" that succeeds sets Profile.Vip and
// announces IapPurchased with the product; VIP is never saved with the profile. What the player
// bought is kept in the game's receipt (`store_receipt.json` in the data folder), written once
// the store has reported the purchase: at every start the receipt grants what it holds at once,
// before any advertisement could come up, and the store is asked again, which restores what the
// receipt lacks (a receipt deleted, damaged or cut short by a kill during its write) and writes
// it anew. Leftover temporary files of the receipt go at start, and a receipt that cannot be
// read is moved aside. The store's own sheet covers the game meanwhile (the shop beneath holds
// the play still); a cancelled purchase changes nothing, a failed one tells the player in a
// short message, and one of what the player owns already grants it, charging nothing.
#include <optional>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "sdk/store/Store.h"

namespace Kelvarro {

class Purchases : public Singleton<Purchases> {
  public:
    static constexpr const char* NoAdsProduct = "no_ads";
    static constexpr const char* ReceiptFile = "store_receipt.json";
    static constexpr const char* FailedMessage = "The purchase failed. Please try again";
    static constexpr const char* RestoredMessage = "Your purchases are restored";
    static constexpr const char* NothingToRestoreMessage = "There are no purchases to restore";

    // Grants what the receipt holds, subscribes to the store and asks it; acts on the first
    // call only.
    void Init();
    // Buys the product; nothing while a purchase is under way, or when it is owned already.
    void Buy(const std::string& product);
    // The settings' "Restore purchases": asks the store again, and says what it answered.
    void Restore();
    std::string PriceOf(const std::string& product) const;
    static std::string ReceiptPath();

    bool Restored() const { return _restored; }
    bool PurchaseUnderWay() const { return _underWay.has_value(); }
    // The outcome of the last purchase: "bought", "cancelled", "failed", "owned".
    const std::string& LastOutcome() const { return _lastOutcome; }

  private:
    static sdk::Store* Store();
    void Grant(const std::string& product);
    // Grants the purchases and adds those the receipt lacks to it.
    void Keep(const std::vector<sdk::StorePurchase>& purchases);
    void ReadReceipt();
    void OnSucceeded(const sdk::StorePurchase& purchase);
    void OnCancelled(const std::string& product);
    void OnFailed(const std::string& product, const sdk::StoreError& error);
    void OnRestored(const std::vector<sdk::StorePurchase>& purchases);
    void EndPurchase(const std::string& outcome);

    bool _initialized = false;
    bool _restored = false;
    bool _restoreAsked = false;  // by the player: the answer is told
    std::vector<sdk::StorePurchase> _receipt;
    // The receipt as read at start could not be trusted (missing or damaged): rewrite it.
    bool _receiptStale = false;
    bool _receiptWritable = true;  // false for one the game could not read nor move aside
    std::optional<std::string> _underWay;
    std::string _lastOutcome;
};

}  // namespace Kelvarro
