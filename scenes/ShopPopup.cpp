/*
 * Runs the shop from its authored entries and the current profile. Awake binds each button to its
 * entry's name, presses go through Buy or Select to the wallet, and Refresh then rewrites the
 * texts and buttons from the profile. No ownership is remembered here, so a store purchase that
 * reaches the profile later shows at the next LateUpdate. The store's product skips the wallet and
 * is handed to onBuyProduct.
 */
#include "scenes/ShopPopup.h"

#include "data/Profile.h"
#include "data/SkinCatalogue.h"
#include "data/Wallet.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace Kelvarro {

void ShopPopup::Awake() {
    engine::Ref<ShopPopup> self(this);
    if (engine::Button* close = closeButton.Get())
        close->onClick.AddListener([self] {
            if (self) self->Close();
        });
    for (const Entry& entry : entries) {
        // The listeners keep a copy of the name, not a reference to the entry, and Buy looks the
        // entry up again at the press, so they do not depend on where the vector holds it.
        const std::string name = entry.name;
        if (engine::Button* buy = entry.buyButton.Get())
            buy->onClick.AddListener([self, name] {
                if (self) self->Buy(name);
            });
        if (engine::Button* select = entry.selectButton.Get())
            select->onClick.AddListener([self, name] {
                if (self) self->Select(name);
            });
    }
}

void ShopPopup::Init(const std::any& data) {
    PausingPopup::Init(data);
    Refresh();
}

// Matches the exact name and takes the first of any duplicates. The pointer leads into `entries`,
// so it must not be kept across a change to that vector.
const ShopPopup::Entry* ShopPopup::Find(const std::string& name) const {
    for (const Entry& entry : entries)
        if (entry.name == name) return &entry;
    return nullptr;
}

Wallet::Result ShopPopup::Buy(const std::string& name) {
    Profile* profile = Profile::Instance();
    const Entry* entry = Find(name);
    // NoProfile also answers for a name without an entry and, further down, for a skin the
    // catalogue does not hold.
    if (!profile || !entry) return Wallet::Result::NoProfile;
    if (entry->product) {
        if (profile->Vip()) return Wallet::Result::AlreadyOwned;
        if (onBuyProduct) onBuyProduct(entry->name);
        return Wallet::Result::Bought;  // asked for; the store answers later
    }
    // The wallet is given the catalogue's record; the entry's own price serves the display and the
    // button's state.
    const SkinRecord* skin = SkinCatalogue::Shared().Find(name);
    if (!skin) return Wallet::Result::NoProfile;
    const Wallet::Result result = Wallet::BuySkin(*profile, *skin);
    engine::Log::Info("shop: " + name + ": " + Wallet::ToString(result));
    Refresh();
    return result;
}

Wallet::Result ShopPopup::Select(const std::string& name) {
    Profile* profile = Profile::Instance();
    if (!profile) return Wallet::Result::NoProfile;
    const Wallet::Result result = Wallet::SelectSkin(*profile, name);
    Refresh();
    return result;
}

void ShopPopup::Refresh() {
    Profile* profile = Profile::Instance();
    if (!profile) return;
    const int32_t coins = profile->CoinAmount();
    const std::string worn = profile->CurrentSkin();
    if (engine::Text* text = coinsText.Get()) text->text = Wallet::ShortCount(coins);
    for (const Entry& entry : entries) {
        const bool owned = entry.product ? profile->Vip() : Wallet::Owns(*profile, entry.name);
        if (engine::Text* status = entry.status.Get())
            status->text = owned           ? "owned"
                           : entry.product ? productPrice
                                           : std::to_string(entry.price);
        if (engine::Button* buy = entry.buyButton.Get()) {
            // The product's button stays, dimmed, once bought: there is nothing to select.
            buy->GetGameObject().SetActive(!owned || entry.product);
            // Only skins are held back for want of coins; the product can be pressed until it is
            // owned.
            buy->SetInteractable(!owned && (entry.product || coins >= entry.price));
        }
        if (engine::Text* label = entry.buyLabel.Get()) {
            const bool affordable = owned || entry.product || coins >= entry.price;
            // With 60 coins and a price of 100 the label asks for the missing 40; at exactly 100
            // coins it reads "Buy".
            label->text = affordable ? "Buy" : "Need " + Wallet::ShortCount(entry.price - coins);
            label->color = affordable ? buyColor : missingColor;
            label->dimsWithButton = affordable;
        }
        if (engine::Button* select = entry.selectButton.Get()) {
            select->GetGameObject().SetActive(owned);
            select->SetInteractable(owned && worn != entry.name);
        }
        if (engine::Text* label = entry.selectLabel.Get()) {
            // "Worn" says why its button is dimmed: it reads as plainly as what is missing.
            const bool wearing = worn == entry.name;
            label->text = wearing ? "Worn" : "Wear";
            label->color = wearing ? missingColor : buyColor;
            label->dimsWithButton = !wearing;
        }
    }
}

}  // namespace Kelvarro
