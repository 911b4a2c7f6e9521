/*
 * Turns the steps of a purchase into analytics events. The public functions differ just in the
 * event name and the extra parameters they hand to Report, which adds the product, its price and
 * currency and logs the event. A cancel and a failure share the name iap_failed and are told apart
 * by the reason. No state is kept between calls.
 */
#include "services/PurchaseReport.h"

#include <vector>

#include "sdk/Services.h"
#include "sdk/common/Guarded.h"
#include "sdk/store/Store.h"
#include "services/Analytics.h"

namespace Kelvarro::PurchaseReport {

namespace {

void Report(const char* name, const std::string& product,
            std::vector<sdk::EventAnalytics::Parameter> more = {}) {
    Analytics* analytics = Analytics::Instance();
    if (!analytics) return;
    std::vector<sdk::EventAnalytics::Parameter> parameters{{"product", product}};
    sdk::Store* store = sdk::Services::Get<sdk::Store>();
    // Without a store, or without details for the product, the event still goes out; it then lacks
    // price_micros and currency.
    const std::optional<sdk::StoreProduct> details =
        store ? sdk::GuardedOr("Store: Product", std::optional<sdk::StoreProduct>(),
                               [&] { return store->Product(product); })
              : std::nullopt;
    if (details) {
        parameters.push_back({"price_micros", std::to_string(details->priceMicros)});
        parameters.push_back({"currency", details->currency});
    }
    // The extras are this function's own copy, so they can be moved from; they follow the product
    // and price.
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
    // A code with no case above keeps its number, so that it can still be told apart in the
    // figures.
    return "error " + std::to_string(error.code);
}

}  // namespace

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

}  // namespace Kelvarro::PurchaseReport
