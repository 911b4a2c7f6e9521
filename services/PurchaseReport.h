#pragma once
// A purchase's life for the studio: iap_started when the store is asked, then iap_succeeded
// (with the store's order id) or iap_failed (with why: cancelled, declined, ...). Each names the
// product and its price as numbers (millionths of the currency's unit) and the currency, from
// the store's own product details.
#include <string>

namespace sdk {
struct StoreError;
struct StorePurchase;
}  // namespace sdk

namespace Kelvarro::PurchaseReport {

void Started(const std::string& product);
void Succeeded(const sdk::StorePurchase& purchase);
void Cancelled(const std::string& product);
void Failed(const std::string& product, const sdk::StoreError& error);

}  // namespace Kelvarro::PurchaseReport
