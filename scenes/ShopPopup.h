#pragma once
// The skin shop, shown over the play through the scene manager's popup queue like the
// settings (the play beneath waits while it is up; the back key closes it). Each entry of the
// catalogue shows its price or "owned" and one button: `buy:<Name>` while the skin is not the
// player's (dimmed, and refusing, while the coins are fewer than its price, when it says how
// many are missing: "Need 40"), `select:<Name>` once it is (dimmed while worn). The "No ads" entry
// is bought from the store, not with coins: its `buy:NoAds` hands the purchase to `onBuyProduct`.
#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "scenes/Popup.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace Kelvarro {

namespace Wallet {
enum class Result;
}

class ShopPopup : public PausingPopup {
  public:
    static constexpr const char* NoAdsName = "NoAds";

    struct Entry {
        std::string name;                  // the skin's, or NoAdsName
        int32_t price = 0;                 // coins; the store prices the product
        bool product = false;              // bought from the store
        engine::Ref<engine::Text> status;  // the price, or "owned"
        engine::Ref<engine::Button> buyButton;
        engine::Ref<engine::Text> buyLabel;        // "Buy", or what is missing
        engine::Ref<engine::Button> selectButton;  // skins only
        engine::Ref<engine::Text> selectLabel;
    };

    // Authored.
    std::vector<Entry> entries;
    engine::Ref<engine::Button> closeButton;
    engine::Ref<engine::Text> coinsText;
    std::string productPrice;  // what the store asks for the product, as it writes it
    // The labels' colours: "Buy" and "Wear", and the labels that say why a button is dimmed
    // (what is missing, "Worn"), which are not dimmed with it so that they read.
    engine::Color buyColor = engine::Color::White();
    engine::Color missingColor{0.13f, 0.12f, 0.2f, 1};
    // Starts the store's purchase of the product named; its outcome comes back through the
    // profile (Vip), which the entry shows.
    std::function<void(const std::string& product)> onBuyProduct;

    // What a press of buy:<name> or select:<name> did.
    Wallet::Result Buy(const std::string& name);
    Wallet::Result Select(const std::string& name);
    // Every entry as the profile stands now.
    void Refresh();
    const Entry* Find(const std::string& name) const;

    void Init(const std::any& data) override;
    void Awake() override;
    void LateUpdate() override { Refresh(); }
};

}  // namespace Kelvarro
