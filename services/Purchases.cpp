/*
 * Joins the store, the receipt on disk and the profile's VIP flag. Init reads the receipt,
 * subscribes to the store's events and asks for a restore; Buy and Restore call it first, then
 * just start a request. The answers come back through the On... handlers: bought or restored
 * products go through Keep, which grants them and saves the receipt. The handlers of a purchase
 * finish with EndPurchase, which clears _underWay so that the next Buy can pass.
 */
#include "services/Purchases.h"

#include <optional>
#include <vector>

#include "core/EventManager.h"
#include "data/Profile.h"
#include "engine/Application.h"
#include "engine/AtomicFile.h"
#include "engine/Log.h"
#include "sdk/Services.h"
#include "sdk/common/Guarded.h"
#include "sdk/store/PurchaseFile.h"
#include "services/Ads.h"
#include "services/Analytics.h"

namespace Kelvarro {

namespace {

// A purchase's life for the studio: iap_started when the store is asked, then iap_succeeded
// (with the store's order id) or iap_failed (with why: cancelled, declined, ...). Each names the
// product and its price as numbers (millionths of the currency's unit) and the currency, from
// the store's own product details.
namespace PurchaseReport {

void Report(const char* name, const std::string& product,
            std::vector<sdk::EventAnalytics::Parameter> more = {}) {
    Analytics* analytics = Analytics::Instance();
    if (!analytics) return;
    std::vector<sdk::EventAnalytics::Parameter> parameters{{"product", product}};
    sdk::Store* store = sdk::Services::Get<sdk::Store>();
    const std::optional<sdk::StoreProduct> details =
        store ? sdk::GuardedOr("Store: Product", std::optional<sdk::StoreProduct>(),
                               [&] { return store->Product(product); })
              : std::nullopt;
    if (details) {
        parameters.push_back({"price_micros", std::to_string(details->priceMicros)});
        parameters.push_back({"currency", details->currency});
    }
    // The extras come last, after the product and whatever details the store gave.
    for (auto& p : more) parameters.push_back(std::move(p));
    analytics->LogEvent(name, std::move(parameters));
}

std::string Reason(const sdk::StoreError& error) {
    switch (error.code) {
        case sdk::StoreErrors::Declined:
            return "declined";
        case sdk::StoreErrors::UnknownProduct:
            return "unknown_product";
        case sdk::StoreErrors::Busy:
            return "busy";
        case sdk::StoreErrors::NotKept:
            return "not_kept";
        case sdk::StoreErrors::AlreadyOwned:
            return "already_owned";
    }
    // A code without a name of its own is reported by its number.
    return "error " + std::to_string(error.code);
}

void Started(const std::string& product) {
    Report("iap_started", product);
}

void Succeeded(const sdk::StorePurchase& purchase) {
    Report("iap_succeeded", purchase.product, {{"order_id", purchase.orderId}});
}

void Cancelled(const std::string& product) {
    Report("iap_failed", product, {{"reason", "cancelled"}});
}

void Failed(const std::string& product, const sdk::StoreError& error) {
    Report("iap_failed", product, {{"reason", Reason(error)}});
}

}  // namespace PurchaseReport

}  // namespace

sdk::Store* Purchases::Store() {
    return sdk::Services::Get<sdk::Store>();
}

std::string Purchases::ReceiptPath() {
    return engine::Application::PersistentDataPath() + "/" + ReceiptFile;
}

void Purchases::Init() {
    if (_initialized) return;
    sdk::Store* store = Store();
    // Leaves _initialized false, so a later Buy or Restore tries again once there is a store.
    if (!store) return;
    _initialized = true;
    // Comes before the store is asked: Keep compares the store's answer with _receipt and obeys
    // the flags set here.
    ReadReceipt();
    // Each handler carries its own copy of this reference and tests it before calling in, so an
    // event that finds it empty is dropped.
    engine::Ref<Purchases> self(this);
    sdk::StoreEvents& events = store->Events();
    events.purchaseSucceeded += [self](const sdk::StorePurchase& p) {
        if (self) self->OnSucceeded(p);
    };
    events.purchaseCancelled += [self](const std::string& product) {
        if (self) self->OnCancelled(product);
    };
    events.purchaseFailed += [self](const std::string& product, const sdk::StoreError& e) {
        if (self) self->OnFailed(product, e);
    };
    events.purchasesRestored += [self](const std::vector<sdk::StorePurchase>& purchases) {
        if (self) self->OnRestored(purchases);
    };
    // Asked after subscribing, so that an answer given during the call is heard too. _restoreAsked
    // is not set here, so the restore at start shows the player no message.
    store->RestorePurchases();
}

void Purchases::ReadReceipt() {
    const std::string path = ReceiptPath();
    // Temporary files of a receipt whose write a kill cut short; the one game on this folder.
    engine::RemoveLeftoverTemporaries(path);
    sdk::PurchaseFile::Read receipt = sdk::PurchaseFile::Load(path);
    // Settles two flags for Keep: _receiptStale forces a write even when nothing new came,
    // _receiptWritable forbids any write. A damaged receipt sets both to whether it was moved
    // aside: moved, a new one may be written; not moved, the old file stays untouched.
    switch (receipt.status) {
        case sdk::PurchaseFile::Read::Status::Ok:
            _receipt = std::move(receipt.purchases);
            // Grants directly instead of through Keep, as these products are in the receipt
            // already and nothing needs writing.
            for (const sdk::StorePurchase& p : _receipt) Grant(p.product);
            break;
        case sdk::PurchaseFile::Read::Status::Damaged:
            // Never written over: one that cannot be moved aside stays for whoever looks.
            _receiptStale = _receiptWritable =
                sdk::PurchaseFile::MoveDamagedAside(path, "purchases");
            break;
        case sdk::PurchaseFile::Read::Status::Missing:
            _receiptStale = true;
            break;
        case sdk::PurchaseFile::Read::Status::Unreadable:
            // The disk failed, not the receipt: it stays, and the store's answer grants.
            engine::Log::Error("purchases: cannot read " + path + " (" + receipt.error + ")");
            _receiptWritable = false;
            break;
    }
}

std::string Purchases::PriceOf(const std::string& product) const {
    sdk::Store* store = Store();
    return store ? store->PriceOf(product) : std::string();
}

void Purchases::Buy(const std::string& product) {
    // The handlers must be subscribed before the purchase starts, or its answer would be missed
    // and _underWay would stay set.
    Init();
    sdk::Store* store = Store();
    if (!store || _underWay) return;
    Profile* profile = Profile::Instance();
    // Ownership is checked here for no_ads alone; for other products it is the store that answers
    // AlreadyOwned, which OnFailed handles.
    if (product == NoAdsProduct && profile && profile->Vip()) return;
    // Set before the store is called: an answer that came during the call would clear it, and
    // setting it afterwards would then block every later Buy.
    _underWay = product;
    PurchaseReport::Started(product);
    store->Purchase(product);
}

void Purchases::Restore() {
    Init();
    sdk::Store* store = Store();
    if (!store) return;
    // Set before the request for the same reason: OnRestored reads and clears it, perhaps before
    // RestorePurchases returns.
    _restoreAsked = true;
    // The player asks because something is amiss: the receipt is written again from the answer.
    _receiptStale = _receiptWritable;
    store->RestorePurchases();
}

// Can be repeated without harm, which Keep relies on when the store reports what the receipt
// granted already. Other products have no effect here, though Keep still records them.
void Purchases::Grant(const std::string& product) {
    if (product != NoAdsProduct) return;
    if (Profile* profile = Profile::Instance()) profile->SetVip(true);
}

// With no_ads in the receipt and a store answer of no_ads alone, nothing is written unless the
// receipt is stale; a second product in the answer is appended and causes a write. Products are
// only added: one that the answer lacks stays in the receipt.
void Purchases::Keep(const std::vector<sdk::StorePurchase>& purchases) {
    bool changed = _receiptStale;
    for (const sdk::StorePurchase& p : purchases) {
        Grant(p.product);
        if (sdk::PurchaseFile::Holds(_receipt, p.product)) continue;
        _receipt.push_back(p);
        changed = true;
    }
    // An unwritable receipt still grows in memory, so this session knows the purchases. An empty
    // one is never written, and the stale flag then waits for a later answer.
    if (!changed || _receipt.empty() || !_receiptWritable) return;
    // A receipt not written is written again at the next start, from the store's answer.
    _receiptStale = !sdk::PurchaseFile::Save(ReceiptPath(), _receipt, "purchases");
}

void Purchases::OnSucceeded(const sdk::StorePurchase& purchase) {
    engine::Log::Info("store: bought " + purchase.product + " (order " + purchase.orderId + ")");
    // Comes first, so that VIP is granted and the receipt saved before the purchase is reported
    // and announced.
    Keep({purchase});
    PurchaseReport::Succeeded(purchase);
    if (EventManager* bus = EventManager::Instance())
        bus->Annouce(EventType::IapPurchased, purchase.product);
    // Comes last: while IapPurchased is being announced, PurchaseUnderWay is still true and
    // LastOutcome is still that of the purchase before.
    EndPurchase("bought");
}

void Purchases::OnCancelled(const std::string& product) {
    engine::Log::Info("store: the purchase of " + product + " was cancelled");
    PurchaseReport::Cancelled(product);
    EndPurchase("cancelled");
}

void Purchases::OnFailed(const std::string& product, const sdk::StoreError& error) {
    PurchaseReport::Failed(product, error);
    if (error.code == sdk::StoreErrors::AlreadyOwned) {
        // The store says the player owns it: the game grants it and asks for the purchase.
        engine::Log::Info("store: " + product + " is owned already; nothing was charged");
        Grant(product);
        // Grant does not touch the receipt; the answer to this request brings the purchase to
        // Keep, which records it.
        if (sdk::Store* store = Store()) store->RestorePurchases();
        EndPurchase("owned");
        return;
    }
    engine::Log::Warning("store: the purchase of " + product + " failed (" +
                         std::to_string(error.code) + ": " + error.description + ")");
    Ads::ShowMessage(FailedMessage);
    EndPurchase("failed");
}

void Purchases::OnRestored(const std::vector<sdk::StorePurchase>& purchases) {
    _restored = true;
    Keep(purchases);
    // Restores asked for at start or after AlreadyOwned end here silently. The flag is cleared
    // below, so one request by the player gives one message.
    if (!_restoreAsked) return;
    _restoreAsked = false;
    Ads::ShowMessage(purchases.empty() ? NothingToRestoreMessage : RestoredMessage);
}

void Purchases::EndPurchase(const std::string& outcome) {
    _lastOutcome = outcome;
    _underWay.reset();
}

}  // namespace Kelvarro
