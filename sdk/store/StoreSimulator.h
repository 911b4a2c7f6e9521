#pragma once
// The desktop stand-in for the phone's store. A purchase waits on the store's sheet, drawn over
// everything at the bottom of the screen, until the player answers it: its Buy
// (`storeConfirm`) pays, its Cancel (`storeCancel`) or the back key cancels; it never answers by
// itself. A paid purchase succeeds, or fails when the payment is declined (a chosen chance:
// `--store-decline`). A purchase of what the player owns already shows "Already owned" on the
// sheet instead, and its OK, Cancel or the back key answers AlreadyOwned with nothing charged.
// While the sheet is up it takes every press and key, as a phone's sheet does.
//
// What was paid for is kept in the store's own record of the player's purchases, apart from
// anything the game keeps (as a phone's store keeps them in the player's account):
// `store/purchases.json` in the data folder, written atomically before the purchase is
// reported, so a purchase reported is a purchase paid, and a restore reads it back. A record
// that cannot be read is moved aside (engine::MoveAside: `purchases.json.damaged`, then the time
// it was found) with one log line and restores nothing; one the disk fails to read is left
// alone. The events reach the game on the main thread through the stand-ins' event pump
// (sdk/common/EventPump.h), whose receiver here also draws the sheet, at its next update.
#include <functional>
#include <map>
#include <optional>
#include <random>

#include "engine/Component.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "sdk/common/EventPump.h"
#include "sdk/store/Store.h"

namespace engine {
class Button;
class GameObject;
class Text;
class World;
}  // namespace engine

namespace sdk {

struct StoreSimulatorSettings {
    double declineRate = 0;  // chance that a purchase's payment is declined, 0..1
    uint64_t seed = 1;
    std::string dataDir;  // where the store's record is kept; empty: the persistent data folder
    // What it sells (the game's price list, assets/store.json); none given: "no_ads" at $1.99.
    std::vector<StoreProduct> products;
};

class StoreSimulator;

// What the store's sheet shows.
enum class SheetMode { None, Confirm, Owned };

struct PurchaseSheetView {
    SheetMode mode = SheetMode::None;
    std::string product, title, price;
    bool Shown() const { return mode != SheetMode::None; }
};

// The engine-side end of the store: hands the game its events on the main thread, draws the
// store's sheet (its buttons are UI objects named storeConfirm and storeCancel, so scripts and
// tests press them as a player does) and hands the sheet the presses and keys first.
class StoreEventsReceiver : public engine::Component {
  public:
    explicit StoreEventsReceiver(StoreSimulator* store) : _store(store) {}
    void Awake() override;
    void Update() override;
    void LateUpdate() override { ShowSheet(); }
    void OnDestroy() override;
    void Detach() { _store = nullptr; }
    // The sheet shows what the store has on it now.
    void ShowSheet();

  private:
    void BuildSheet();
    bool Claim(const engine::InputEvent& e);

    StoreSimulator* _store;
    engine::World* _world = nullptr;
    engine::Ref<engine::GameObject> _sheet;
    engine::Ref<engine::Text> _seller, _title, _price, _what, _note;
    engine::Ref<engine::Button> _confirm, _cancel;
    engine::Ref<engine::Text> _confirmLabel;
};

class StoreSimulator final : public Store {
  public:
    static constexpr const char* RecordFile = "store/purchases.json";
    // The game's receipt that versions before this record kept in its place: a record that is
    // not there yet starts from it.
    static constexpr const char* EarlierReceipt = "store_receipt.json";

    explicit StoreSimulator(StoreSimulatorSettings settings = {});
    ~StoreSimulator() override;

    StoreEvents& Events() override { return _events; }
    std::string PriceOf(const std::string& product) override;
    std::optional<StoreProduct> Product(const std::string& product) override;
    void Purchase(const std::string& product) override;
    void RestorePurchases() override;

    // The purchase on the store's sheet, if any.
    const std::optional<std::string>& Pending() const { return _pending; }
    // The player presses the sheet's Buy (or OK): the store answers. False with no sheet up.
    bool Confirm();
    // The player closes the sheet: the purchase on it is cancelled (or, for what the player
    // owns, answered AlreadyOwned). False with no sheet up.
    bool Cancel();
    PurchaseSheetView Sheet() const;
    std::string RecordPath() const;
    // The purchases the store's record holds now; nothing when it is missing or cannot be read.
    std::optional<std::vector<StorePurchase>> ReadRecord();

    void DispatchPending() { _pump.DispatchPending(); }
    StoreSimulatorSettings& Settings() { return _settings; }

  private:
    void Post(std::function<void()> event) { _pump.Post(std::move(event)); }
    void EnsureReceiver() { _pump.EnsureReceiver(this); }
    // Where the store keeps its files: the settings' folder, or the persistent data folder.
    std::string DataFolder() const;
    // At the first use: the record's leftover temporary files go, and a record not there yet
    // starts from the receipt of earlier versions.
    void OpenRecord();
    void Pay(const std::string& product);
    // The sheet shows what the store has on it now, once there is a receiver to draw it.
    void ShowSheet();

    StoreSimulatorSettings _settings;
    StoreEvents _events;
    std::mt19937_64 _random;
    std::map<std::string, StoreProduct> _products;
    std::optional<std::string> _pending;
    SheetMode _mode = SheetMode::None;
    bool _opened = false;
    int _orders = 0;

    EventPump<StoreEventsReceiver> _pump{"StoreEvents"};  // last: detached first
};

}  // namespace sdk
