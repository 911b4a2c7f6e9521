#include "sdk/store/StoreSimulator.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/AtomicFile.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/crypto/Sha1.h"
#include "sdk/common/JsonLines.h"

namespace sdk {

namespace {

using nlohmann::json;

// Tells a receipt the store wrote from one that was cut short or changed on the disk; it is no
// protection against a player who edits it with care, which no file on the player's own
// machine could be.
std::string Checksum(const json& purchases) {
    const std::string text = purchases.dump();
    engine::crypto::Sha1 sha;
    sha.Update({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    std::string hex;
    char digit[3];
    for (uint8_t b : sha.Final()) {
        std::snprintf(digit, sizeof digit, "%02x", b);
        hex += digit;
    }
    return hex;
}

std::optional<std::vector<StorePurchase>> ParseReceipt(const std::string& text) {
    const json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object() || !doc.contains("purchases") || !doc["purchases"].is_array() ||
        !doc.contains("check") || !doc["check"].is_string())
        return std::nullopt;
    if (doc["check"].get<std::string>() != Checksum(doc["purchases"])) return std::nullopt;
    std::vector<StorePurchase> purchases;
    for (const json& p : doc["purchases"]) {
        if (!p.is_object()) return std::nullopt;
        for (const char* key : {"product", "orderId", "time"})
            if (!p.contains(key) || !p[key].is_string()) return std::nullopt;
        purchases.push_back({p["product"].get<std::string>(), p["orderId"].get<std::string>(),
                             p["time"].get<std::string>()});
    }
    return purchases;
}

}  // namespace

void StoreEventsReceiver::Awake() {
    _world = &engine::World::Current();
    engine::Ref<StoreEventsReceiver> self(this);
    engine::World* world = _world;
    _world->GetInput().sheet = [self, world](const engine::InputEvent& e) {
        StoreEventsReceiver* receiver = self.Get();
        if (!receiver || !receiver->_store) return false;
        return receiver->_store->ClaimInput(e, world->ScreenWidth(), world->ScreenHeight());
    };
}

void StoreEventsReceiver::OnDestroy() {
    if (_world) _world->GetInput().sheet = nullptr;
}

void StoreEventsReceiver::Update() {
    if (!_store) return;
    // Real time: the sheet stays up for its moment whatever the game does beneath it.
    _store->Advance(engine::Time::UnscaledDeltaTime());
    _store->DispatchPending();
}

StoreSimulator::StoreSimulator(StoreSimulatorSettings settings)
    : _settings(std::move(settings)), _random(_settings.seed) {
    if (_settings.products.empty())
        _settings.products.push_back({"no_ads", "$1.99", 1990000, "USD"});
    for (const StoreProduct& p : _settings.products) _products[p.product] = p;
}

StoreSimulator::~StoreSimulator() {
    if (StoreEventsReceiver* receiver = _receiver.Get()) {
        receiver->Detach();
        if (engine::World::CurrentOrNull()) engine::Destroy(&receiver->GetGameObject());
    }
}

std::string StoreSimulator::PriceOf(const std::string& product) {
    auto it = _products.find(product);
    return it == _products.end() ? std::string() : it->second.price;
}

std::optional<StoreProduct> StoreSimulator::Product(const std::string& product) {
    auto it = _products.find(product);
    if (it == _products.end()) return std::nullopt;
    return it->second;
}

std::string StoreSimulator::ReceiptPath() const {
    const std::string folder =
        _settings.dataDir.empty() ? engine::Application::PersistentDataPath() : _settings.dataDir;
    return folder + "/" + ReceiptFile;
}

std::optional<std::vector<StorePurchase>> StoreSimulator::ReadReceipt() const {
    const engine::ReadResult file = engine::ReadFileLimited(ReceiptPath(), MaxReceiptBytes);
    if (file.status != engine::ReadStatus::Ok) return std::nullopt;
    return ParseReceipt(file.content);
}

void StoreSimulator::Purchase(const std::string& product) {
    EnsureReceiver();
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
    _pending = product;
    _pendingLeft = _settings.confirmTime;
}

bool StoreSimulator::Cancel() {
    if (!_pending) return false;
    std::string product = *_pending;
    _pending.reset();
    Post([this, product] { _events.purchaseCancelled.Invoke(product); });
    return true;
}

bool StoreSimulator::Confirm() {
    if (!_pending) return false;
    Complete();
    return true;
}

PurchaseSheetView StoreSimulator::Sheet() const {
    PurchaseSheetView view;
    if (!_pending) return view;
    view.shown = true;
    view.product = *_pending;
    auto price = _products.find(*_pending);
    if (price != _products.end()) view.price = price->second.price;
    view.left = std::max(0.0f, _pendingLeft);
    return view;
}

bool StoreSimulator::ClaimInput(const engine::InputEvent& e, int screenWidth, int screenHeight) {
    using Kind = engine::InputEvent::Kind;
    if (!_pending) return false;
    switch (e.kind) {
        case Kind::PointerDown: {
            if (screenWidth <= 0 || screenHeight <= 0) return true;
            const engine::Vector2 at{e.position.x / screenWidth, e.position.y / screenHeight};
            const PurchaseSheetView view = Sheet();
            if (view.buyButton.Contains(at))
                Confirm();
            else if (view.cancelButton.Contains(at))
                Cancel();
            return true;
        }
        case Kind::TouchDown:
            return true;  // the finger's press is the pointer's, which acts
        case Kind::KeyDown:
            if (e.key == engine::KeyCode::Escape) Cancel();
            return true;
        default:
            return false;  // moves and releases follow their press
    }
}

void StoreSimulator::Advance(float seconds) {
    if (!_pending || seconds <= 0) return;
    _pendingLeft -= seconds;
    if (_pendingLeft <= 0) Complete();
}

void StoreSimulator::Complete() {
    const std::string product = *_pending;
    _pending.reset();
    // A product bought before is the player's already: the store hands back that purchase.
    std::optional<std::vector<StorePurchase>> kept = ReadReceipt();
    if (kept)
        for (const StorePurchase& p : *kept)
            if (p.product == product) {
                Post([this, p] { _events.purchaseSucceeded.Invoke(p); });
                return;
            }
    // One draw per purchase whatever the rate, so a seed gives the same run at every rate.
    const double draw = engine::Random::Unit(_random);
    if (draw < std::clamp(_settings.declineRate, 0.0, 1.0)) {
        Post([this, product] {
            _events.purchaseFailed.Invoke(product,
                                          {StoreErrors::Declined, "the payment was declined"});
        });
        return;
    }
    StorePurchase purchase{product, "SIM." + std::to_string(++_orders) + "." + UtcTimestamp(),
                           UtcTimestamp()};
    if (!Keep(purchase)) {
        Post([this, product] {
            _events.purchaseFailed.Invoke(
                product, {StoreErrors::NotKept, "the purchase could not be recorded"});
        });
        return;
    }
    Post([this, purchase] { _events.purchaseSucceeded.Invoke(purchase); });
}

bool StoreSimulator::Keep(const StorePurchase& purchase) {
    const std::string path = ReceiptPath();
    std::vector<StorePurchase> purchases;
    if (std::optional<std::vector<StorePurchase>> kept = ReadReceipt()) {
        purchases = std::move(*kept);
    } else if (engine::ReadFileLimited(path, MaxReceiptBytes).status !=
               engine::ReadStatus::Missing) {
        // Never written over: it stays for whoever looks into it.
        if (!MoveDamagedReceiptAside()) return false;
    }
    purchases.push_back(purchase);
    json list = json::array();
    for (const StorePurchase& p : purchases)
        list.push_back({{"product", p.product}, {"orderId", p.orderId}, {"time", p.time}});
    const json doc = {{"purchases", list}, {"check", Checksum(list)}};
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    const bool kept = engine::ReplaceFileAtomically(path, doc.dump());
    if (!kept) engine::Log::Error("store: cannot write " + path + "; the purchase is not kept");
    return kept;
}

void StoreSimulator::RestorePurchases() {
    EnsureReceiver();
    const std::string path = ReceiptPath();
    const engine::ReadResult file = engine::ReadFileLimited(path, MaxReceiptBytes);
    std::vector<StorePurchase> restored;
    if (file.status != engine::ReadStatus::Missing) {
        std::optional<std::vector<StorePurchase>> kept =
            file.status == engine::ReadStatus::Ok ? ParseReceipt(file.content) : std::nullopt;
        if (kept)
            restored = std::move(*kept);
        else
            MoveDamagedReceiptAside();
    }
    Post([this, restored] { _events.purchasesRestored.Invoke(restored); });
}

bool StoreSimulator::MoveDamagedReceiptAside() {
    const std::string path = ReceiptPath();
    std::string target = path + ".damaged";
    bool moved = engine::RenameWithoutReplacing(path, target);
    for (int n = 2; !moved && n <= 100; ++n) {
        target = path + ".damaged-" + std::to_string(n);
        moved = engine::RenameWithoutReplacing(path, target);
    }
    if (moved)
        engine::Log::Warning("store: " + path + " could not be read; it was moved to " + target +
                             " and restores nothing");
    else
        engine::Log::Error("store: " + path +
                           " could not be read, nor moved aside; it restores "
                           "nothing");
    return moved;
}

void StoreSimulator::Post(std::function<void()> event) {
    std::lock_guard lock(_queueMutex);
    _queue.push_back(std::move(event));
}

void StoreSimulator::DispatchPending() {
    std::deque<std::function<void()>> due;
    {
        std::lock_guard lock(_queueMutex);
        due.swap(_queue);
    }
    for (auto& event : due) event();
}

void StoreSimulator::EnsureReceiver() {
    if (_receiver || !engine::World::CurrentOrNull()) return;
    engine::GameObject* go = engine::GameObject::Create("StoreEvents");
    engine::DontDestroyOnLoad(go);
    _receiver = go->AddComponent<StoreEventsReceiver>(this);
}

}  // namespace sdk
