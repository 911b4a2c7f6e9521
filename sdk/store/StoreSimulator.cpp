/*
 * Takes a purchase from the request to its recorded result. Purchase puts one product at a time in
 * _pending, and Confirm or Cancel empties it and settles the answer; a confirmed product not yet
 * owned goes on to Pay, which may decline it and otherwise writes the record before reporting
 * success. Results are posted to the pump instead of being invoked on the spot, so a caller gets
 * its answer as an event. _pending and _mode change together, and the sheet is drawn from them.
 * Ownership is read from the record on the disk at each request.
 */
#include "sdk/store/StoreSimulator.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/AtomicFile.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "sdk/common/JsonLines.h"
#include "sdk/store/PurchaseFile.h"

namespace sdk {

// Members are initialised in the order they are declared, so _settings must stay ahead of _random,
// which takes its seed from it.
StoreSimulator::StoreSimulator(StoreSimulatorSettings settings)
    : _settings(std::move(settings)), _random(_settings.seed) {
    if (_settings.products.empty())
        _settings.products.push_back({"no_ads", "$1.99", 1990000, "USD", "No ads"});
    for (const StoreProduct& p : _settings.products) _products[p.product] = p;
}

StoreSimulator::~StoreSimulator() = default;

std::string StoreSimulator::PriceOf(const std::string& product) {
    auto it = _products.find(product);
    return it == _products.end() ? std::string() : it->second.price;
}

std::optional<StoreProduct> StoreSimulator::Product(const std::string& product) {
    auto it = _products.find(product);
    if (it == _products.end()) return std::nullopt;
    return it->second;
}

std::string StoreSimulator::DataFolder() const {
    return _settings.dataDir.empty() ? engine::Application::PersistentDataPath()
                                     : _settings.dataDir;
}

std::string StoreSimulator::RecordPath() const {
    return DataFolder() + "/" + RecordFile;
}

void StoreSimulator::OpenRecord() {
    if (_opened) return;
    // Set before the work, so the leftovers are cleared and the receipt looked at once per
    // simulator, however that turns out.
    _opened = true;
    const std::string path = RecordPath();
    engine::RemoveLeftoverTemporaries(path);
    // Only a missing record starts from the receipt. A damaged or unreadable one counts as present
    // and is left to the methods that load it next.
    if (PurchaseFile::Load(path).status != PurchaseFile::Read::Status::Missing) return;
    // A player of an earlier version has only the game's receipt, in the same form; the
    // account starts from what it holds, so that nothing bought before is lost.
    const PurchaseFile::Read earlier = PurchaseFile::Load(DataFolder() + "/" + EarlierReceipt);
    if (earlier.status == PurchaseFile::Read::Status::Ok && !earlier.purchases.empty())
        PurchaseFile::Save(path, earlier.purchases, "store");
}

std::optional<std::vector<StorePurchase>> StoreSimulator::ReadRecord() {
    OpenRecord();
    PurchaseFile::Read record = PurchaseFile::Load(RecordPath());
    if (record.status == PurchaseFile::Read::Status::Ok) return std::move(record.purchases);
    return std::nullopt;
}

void StoreSimulator::Purchase(const std::string& product) {
    EnsureReceiver();
    OpenRecord();
    // The purchase already on the sheet stays there; only the new request fails, even when it
    // names the same product.
    if (_pending) {
        Post([this, product] {
            _events.purchaseFailed.Invoke(product,
                                          {StoreErrors::Busy, "another purchase is under way"});
        });
        return;
    }
    if (!_products.count(product)) {
        Post([this, product] {
            _events.purchaseFailed.Invoke(
                product, {StoreErrors::UnknownProduct, "the store sells no " + product});
        });
        return;
    }
    const PurchaseFile::Read record = PurchaseFile::Load(RecordPath());
    // A record that is missing or did not load counts as not owned, so the sheet offers the
    // purchase; Pay loads the record again and decides what to do with its state.
    const bool owned = record.status == PurchaseFile::Read::Status::Ok &&
                       PurchaseFile::Holds(record.purchases, product);
    _pending = product;
    _mode = owned ? SheetMode::Owned : SheetMode::Confirm;
    ShowSheet();
}

bool StoreSimulator::Confirm() {
    if (!_pending) return false;
    // Product and mode are copied out and the pending state cleared before the answer is worked
    // out, so a second press finds nothing pending and returns false.
    const std::string product = *_pending;
    const SheetMode mode = _mode;
    _pending.reset();
    _mode = SheetMode::None;
    if (mode == SheetMode::Owned)
        Post([this, product] {
            _events.purchaseFailed.Invoke(product, {StoreErrors::AlreadyOwned, "already owned"});
        });
    else
        Pay(product);
    ShowSheet();
    return true;
}

bool StoreSimulator::Cancel() {
    if (!_pending) return false;
    if (_mode == SheetMode::Owned) return Confirm();  // the same answer: already owned
    const std::string product = *_pending;
    _pending.reset();
    _mode = SheetMode::None;
    Post([this, product] { _events.purchaseCancelled.Invoke(product); });
    ShowSheet();
    return true;
}

PurchaseSheetView StoreSimulator::Sheet() const {
    PurchaseSheetView view;
    if (!_pending) return view;
    view.mode = _mode;
    view.product = *_pending;
    auto sold = _products.find(*_pending);
    // A product with no title of its own is shown by its id, such as "no_ads".
    view.title =
        sold != _products.end() && !sold->second.title.empty() ? sold->second.title : *_pending;
    if (sold != _products.end()) view.price = sold->second.price;
    return view;
}

void StoreSimulator::Pay(const std::string& product) {
    // One draw per purchase whatever the rate, so a seed gives the same run at every rate.
    const double draw = engine::Random::Unit(_random);
    // At a rate of 0.25 a draw of 0.2 is declined and one of 0.25 goes on to be recorded. A rate
    // outside 0..1 is clamped, so -1 acts as 0 and declines nothing.
    if (draw < std::clamp(_settings.declineRate, 0.0, 1.0)) {
        Post([this, product] {
            _events.purchaseFailed.Invoke(product,
                                          {StoreErrors::Declined, "the payment was declined"});
        });
        return;
    }
    const std::string path = RecordPath();
    PurchaseFile::Read record = PurchaseFile::Load(path);
    if (record.status == PurchaseFile::Read::Status::Unreadable ||
        (record.status == PurchaseFile::Read::Status::Damaged &&
         !PurchaseFile::MoveDamagedAside(path, "store"))) {
        // Never written over: a record the store cannot read stays for whoever looks into it,
        // and nothing is charged that the store could not keep.
        Post([this, product] {
            _events.purchaseFailed.Invoke(
                product, {StoreErrors::NotKept, "the purchase could not be recorded"});
        });
        return;
    }
    // Load fills the list only when the status is Ok. After a missing record, or a damaged one
    // moved aside, it is empty and this purchase starts a new record.
    std::vector<StorePurchase> purchases = std::move(record.purchases);
    // The counter starts again with each simulator, so the first recorded order is "SIM.1." and
    // the next "SIM.2."; the time after it helps tell orders of separate runs apart. A declined
    // payment returns earlier and uses no number.
    StorePurchase purchase{product, "SIM." + std::to_string(++_orders) + "." + UtcTimestamp(),
                           UtcTimestamp()};
    purchases.push_back(purchase);
    // The record is the payment: once it is on the disk the purchase is the player's, and only
    // then is it reported.
    if (!PurchaseFile::Save(path, purchases, "store")) {
        Post([this, product] {
            _events.purchaseFailed.Invoke(
                product, {StoreErrors::NotKept, "the purchase could not be recorded"});
        });
        return;
    }
    // The event holds its own copy of the purchase, since the local one is gone once this method
    // returns.
    Post([this, purchase] { _events.purchaseSucceeded.Invoke(purchase); });
}

void StoreSimulator::RestorePurchases() {
    EnsureReceiver();
    OpenRecord();
    const std::string path = RecordPath();
    PurchaseFile::Read record = PurchaseFile::Load(path);
    if (record.status == PurchaseFile::Read::Status::Damaged)
        PurchaseFile::MoveDamagedAside(path, "store");
    if (record.status == PurchaseFile::Read::Status::Unreadable)
        engine::Log::Error("store: cannot read " + path + " (" + record.error +
                           "); it is kept as it is and restores nothing now");
    // The event goes out whatever the load gave: with a missing, damaged or unreadable record it
    // carries an empty list, so the game still gets its answer.
    std::vector<StorePurchase> restored = std::move(record.purchases);
    Post([this, restored] { _events.purchasesRestored.Invoke(restored); });
}

// The receiver reads the state back through Sheet(), so _pending and _mode must be set before this
// call.
void StoreSimulator::ShowSheet() {
    if (StoreEventsReceiver* receiver = _pump.GetReceiver()) receiver->ShowSheet();
}

}  // namespace sdk
