#include "content/Content.h"

#include "data/SkinCatalogue.h"
#include "engine/World.h"
#include "scenes/ShopPopup.h"

namespace Kelvarro::Content {

void RegisterScenes(engine::World& world) {
    world.RegisterScene("GameManager", [](engine::Scene&) { BuildGameManagerScene(); });
    world.RegisterScene("Gameplay", [](engine::Scene&) { BuildGameplayScene(); });
    world.RegisterScene("Settings", [](engine::Scene&) { BuildSettingsScene(); });
    world.RegisterScene("Shop", [](engine::Scene&) { BuildShopScene(); });
}

const std::vector<std::string>& SoundKeys() {
    // The swing, the hit of a thrown weapon and the fall (battle/), made by tools/soundgen.
    static const std::vector<std::string> keys{"slash01", "melee_hit3", "dead02"};
    return keys;
}

std::vector<std::string> ButtonNames() {
    std::vector<std::string> names{
        "settingButton", "refreshButton", "eraseButton", "fightButton", "throwButton",
        "attackButton", "nextButton", "replayButton",
        // the settings popup
        "sfxToggle", "musicToggle", "vibrationToggle", "restoreButton", "closeButton",
        // the store's sheet over the shop
        "storeConfirm", "storeCancel",
        // the coins of a won level, and the shop (its entries are buy:<Name> and select:<Name>)
        "doubleButton", "shopButton", "shopCloseButton"};
    if (!SkinCatalogue::Check(SkinCatalogue::Path()))
        for (const SkinRecord& skin : SkinCatalogue::Shared().Skins()) {
            names.push_back("buy:" + skin.name);
            names.push_back("select:" + skin.name);
        }
    names.push_back(std::string("buy:") + ShopPopup::NoAdsName);
    return names;
}

}  // namespace Kelvarro::Content
