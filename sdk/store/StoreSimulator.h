#pragma once
// The desktop stand-in for the phone's store. A purchase waits on the store's sheet, which the
// window draws over everything, until the player presses its Buy (or for a moment of real time,
// after which it confirms itself, so that headless runs go on); it then succeeds, or fails when
// the payment is declined (a chosen chance: `--store-decline`). Its Cancel, or the back key,
// cancels it. While the sheet is up it takes every press and key, as a phone's sheet does. What was
// bought is kept in a receipt of the store's own in the data folder (`store_receipt.json`), written
// atomically, and a restore reads it back. A receipt that cannot be read is moved aside (to
// `store_receipt.json.damaged`, or `...damaged-N` when that is taken) with one log line and
// restores nothing; the next purchase writes a new one. The events reach the game on the main
// thread through a receiver component, at its next update, like the ad simulator's.
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>

#include "engine/Component.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "sdk/ads/AdSimulator.h"
#include "sdk/store/Store.h"

namespace sdk {

struct StoreSimulatorSettings {
    double declineRate = 0;    // chance that a purchase's payment is declined, 0..1
    float confirmTime = 3.0f;  // real seconds on the store's sheet before it confirms itself
    uint64_t seed = 1;
    std::string dataDir;  // where the receipt is kept; empty: the persistent data folder
    // What it sells (the game's price list, assets/store.json); none given: "no_ads" at $1.99.
    std::vector<StoreProduct> products;
};

class StoreSimulator;

// The store's sheet while a purchase waits on it, for the window to draw and tests to read.
struct PurchaseSheetView {
    bool shown = false;
    std::string product, price;
    float left = 0;  // seconds until it confirms itself
    // Fractions of the screen, origin at the bottom-left corner like the pointer.
    ScreenRect buyButton{0.54f, 0.05f, 0.36f, 0.07f};
    ScreenRect cancelButton{0.1f, 0.05f, 0.36f, 0.07f};
};

// The engine-side end of the store: moves its time on, hands the game its events on the main
// thread and hands its sheet the presses and keys first.
class StoreEventsReceiver : public engine::Component {
  public:
    explicit StoreEventsReceiver(StoreSimulator* store) : _store(store) {}
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Detach() { _store = nullptr; }

  private:
    StoreSimulator* _store;
    engine::World* _world = nullptr;
};

class StoreSimulator final : public Store {
  public:
    static constexpr const char* ReceiptFile = "store_receipt.json";
    // Receipts above this size are not the store's.
    static constexpr size_t MaxReceiptBytes = 64 * 1024;

    explicit StoreSimulator(StoreSimulatorSettings settings = {});
    ~StoreSimulator() override;

    StoreEvents& Events() override { return _events; }
    std::string PriceOf(const std::string& product) override;
    std::optional<StoreProduct> Product(const std::string& product) override;
    void Purchase(const std::string& product) override;
    void RestorePurchases() override;

    // The purchase on the store's sheet, if any.
    const std::optional<std::string>& Pending() const { return _pending; }
    // The player closes the sheet: the purchase on it is cancelled. False when there is none.
    bool Cancel();
    // The player presses the sheet's Buy: the store answers at once. False when there is none.
    bool Confirm();
    PurchaseSheetView Sheet() const;
    // A press or key as the phone hands it out: the sheet, while up, takes all of them; a
    // press on its Buy or Cancel, or the back key, acts.
    bool ClaimInput(const engine::InputEvent& e, int screenWidth, int screenHeight);
    std::string ReceiptPath() const;
    // The purchases the receipt holds now; nothing when it is missing or cannot be read.
    std::optional<std::vector<StorePurchase>> ReadReceipt() const;

    void Advance(float seconds);
    void DispatchPending();
    StoreSimulatorSettings& Settings() { return _settings; }

  private:
    void Post(std::function<void()> event);
    void EnsureReceiver();
    void Complete();
    bool Keep(const StorePurchase& purchase);
    bool MoveDamagedReceiptAside();

    StoreSimulatorSettings _settings;
    StoreEvents _events;
    std::mt19937_64 _random;
    std::map<std::string, StoreProduct> _products;
    std::optional<std::string> _pending;
    float _pendingLeft = 0;
    int _orders = 0;

    std::mutex _queueMutex;
    std::deque<std::function<void()>> _queue;
    engine::Ref<StoreEventsReceiver> _receiver;
};

}  // namespace sdk
