#include "services/Purchases.h"

#include "core/EventManager.h"
#include "data/Profile.h"
#include "engine/Log.h"
#include "sdk/Services.h"
#include "sdk/store/Store.h"
#include "services/Ads.h"
#include "services/PurchaseReport.h"

namespace Kelvarro {

sdk::Store* Purchases::Store() {
    return sdk::Services::Get<sdk::Store>();
}

void Purchases::Init() {
    if (_initialized) return;
    sdk::Store* store = Store();
    if (!store) return;
    _initialized = true;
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
    store->RestorePurchases();
}

std::string Purchases::PriceOf(const std::string& product) const {
    sdk::Store* store = Store();
    return store ? store->PriceOf(product) : std::string();
}

void Purchases::Buy(const std::string& product) {
    Init();
    sdk::Store* store = Store();
    if (!store || _underWay) return;
    Profile* profile = Profile::Instance();
    if (product == NoAdsProduct && profile && profile->Vip()) return;
    _underWay = product;
    PurchaseReport::Started(product);
    store->Purchase(product);
}

void Purchases::Grant(const std::string& product) {
    if (product != NoAdsProduct) return;
    if (Profile* profile = Profile::Instance()) profile->SetVip(true);
}

void Purchases::OnSucceeded(const sdk::StorePurchase& purchase) {
    engine::Log::Info("store: bought " + purchase.product + " (order " + purchase.orderId + ")");
    Grant(purchase.product);
    PurchaseReport::Succeeded(purchase);
    if (EventManager* bus = EventManager::Instance())
        bus->Annouce(EventType::IapPurchased, purchase.product);
    EndPurchase("bought");
}

void Purchases::OnCancelled(const std::string& product) {
    engine::Log::Info("store: the purchase of " + product + " was cancelled");
    PurchaseReport::Cancelled(product);
    EndPurchase("cancelled");
}

void Purchases::OnFailed(const std::string& product, const sdk::StoreError& error) {
    engine::Log::Warning("store: the purchase of " + product + " failed (" +
                         std::to_string(error.code) + ": " + error.description + ")");
    PurchaseReport::Failed(product, error);
    Ads::ShowMessage(FailedMessage);
    EndPurchase("failed");
}

void Purchases::OnRestored(const std::vector<sdk::StorePurchase>& purchases) {
    _restored = true;
    for (const sdk::StorePurchase& p : purchases) Grant(p.product);
}

void Purchases::EndPurchase(const std::string& outcome) {
    _lastOutcome = outcome;
    _underWay.reset();
}

}  // namespace Kelvarro
