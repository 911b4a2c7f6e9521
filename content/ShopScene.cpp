// The skin shop as a designer would lay it out: a card in the middle of the safe area that pops
// in over the popup shield, its title, the player's coins and the close button at its top, one
// cell per skin of the catalogue (a preview in the skin's colours, its name, its price or
// "owned", and its button), then a bar for "No ads". It is kept when closed and shown again as
// it was.
#include <string>

#include "content/Content.h"
#include "content/Overlays.h"
#include "content/Widgets.h"
#include "data/SkinCatalogue.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "scenes/Popup.h"
#include "scenes/ShopPopup.h"
#include "services/Purchases.h"

namespace Kelvarro::Content {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector2;

constexpr int Columns = 3;
constexpr Vector2 CellSize{150, 196};
constexpr float CellGap = 10;
// The preview is drawn smaller than the warrior's own proportions so that each cell's button
// can be a finger's size (66 canvas units: 44 CSS pixels on a 360-point-wide phone).
constexpr float PreviewScale = 0.7f;
constexpr Vector2 ButtonSize{140, 66};

// One flat piece of a preview, placed from the top middle of its box.
void Piece(GameObject& box, Vector2 size, float x, float fromTop, Color color) {
    auto* image = Element("Piece", box, {0.5f, 1}, size * PreviewScale,
                          {x * PreviewScale, -fromTop * PreviewScale})
                      ->AddComponent<engine::Image>();
    image->color = color;
    image->raycastTarget = false;
}

// The warrior from the front in the skin's look, with the duel's own colours: the same record
// paints both, so the shop shows what the duel draws.
void Preview(GameObject& cell, const SkinLook& look) {
    GameObject* box = Element("Preview", cell, {0.5f, 1}, Vector2{80, 112} * PreviewScale,
                              {0, -56 * PreviewScale});
    for (float side : {-1.0f, 1.0f}) {
        Piece(*box, {10, 28}, side * 25, 62, look.body);  // the arms
        Piece(*box, {10, 8}, side * 25, 80, SkinLook::Face);
        Piece(*box, {14, 24}, side * 8, 93, look.trousers);
        Piece(*box, {16, 6}, side * 8, 107, SkinLook::Boots);
    }
    Piece(*box, {40, 30}, 0, 63, look.body);
    Piece(*box, {22, 4}, 0, 49, look.Collar());
    Piece(*box, {42, 5}, 0, 79, {0.35f, 0.24f, 0.14f, 1});  // the belt
    Piece(*box, {24, 24}, 0, 35, SkinLook::Face);
    for (float side : {-1.0f, 1.0f}) Piece(*box, {3, 5}, side * 5, 34, {0.08f, 0.08f, 0.12f, 1});
    Piece(*box, {32, 8}, 0, 19, look.cap);
    Piece(*box, {32, 3}, 0, 24, look.Visor());
    switch (look.hat) {
        case Hat::None:
            break;
        case Hat::Top:
            Piece(*box, {24, 14}, 0, 7, look.hatColor);
            Piece(*box, {40, 4}, 0, 15, look.hatColor);
            break;
        case Hat::Helmet:
            Piece(*box, {34, 16}, 0, 18, look.hatColor);
            Piece(*box, {6, 10}, 0, 6, look.hatColor);
            break;
        case Hat::Crown:
            Piece(*box, {30, 6}, 0, 14, look.hatColor);
            for (float x : {-10.0f, 0.0f, 10.0f}) Piece(*box, {6, 8}, x, 7, look.hatColor);
            break;
    }
}

GameObject* Cell(GameObject& grid, int index, const std::string& name) {
    const int column = index % Columns, row = index / Columns;
    const float width = Columns * CellSize.x + (Columns - 1) * CellGap;
    const Vector2 at{-width / 2 + CellSize.x / 2 + column * (CellSize.x + CellGap),
                     -CellSize.y / 2 - row * (CellSize.y + CellGap)};
    GameObject* cell = Element("Cell", grid, {0.5f, 1}, CellSize, at);
    auto* face = cell->AddComponent<engine::Image>();
    face->sprite = "rounded";
    face->color = Color(0.88f, 0.85f, 0.78f, 1);
    face->raycastTarget = false;
    Label(*Element("Name", *cell, {0.5f, 1}, {140, 22}, {0, -89}), name, 20, Ink);
    return cell;
}

// The price or "owned" at `statusAt` and the button at `buttonAt`, both from the cell's anchor.
ShopPopup::Entry Controls(GameObject& cell, const std::string& name, bool selectable,
                          Vector2 anchor, Vector2 statusAt, Vector2 buttonAt) {
    ShopPopup::Entry entry;
    entry.name = name;
    entry.status = Label(*Element("Status", cell, anchor, {140, 20}, statusAt), "", 19,
                         Color(0.45f, 0.33f, 0.05f, 1));
    entry.buyButton =
        Button(("buy:" + name).c_str(), cell, "", anchor, ButtonSize, buttonAt, ButtonBlue);
    entry.buyLabel = Label(entry.buyButton->GetGameObject(), "Buy", 26, Color::White());
    if (selectable) {
        engine::Button* select = Button(("select:" + name).c_str(), cell, "", anchor, ButtonSize,
                                        buttonAt, Color(0.25f, 0.68f, 0.36f, 1));
        entry.selectButton = select;
        entry.selectLabel = Label(select->GetGameObject(), "Wear", 22, Color::White());
    }
    return entry;
}

}  // namespace

void BuildShopScene() {
    GameObject* root = GameObject::Create("Shop");
    root->AddComponent<engine::Canvas>()->sortingOrder = SortingOrder::Popups;
    auto* popup = root->AddComponent<ShopPopup>();
    popup->aliveAfterClose = true;

    GameObject* card = PopupCard(*root, *popup, {510, 830});

    Label(*Element("Title", *card, {0, 1}, {200, 60}, {110, -44}), "Shop", 40, Ink);
    GameObject* coin = Element("Coin", *card, {1, 1}, {30, 30}, {-230, -44});
    auto* coinIcon = coin->AddComponent<engine::Image>();
    coinIcon->sprite = "icon/coin";
    coinIcon->color = Color(0.95f, 0.72f, 0.1f, 1);
    coinIcon->raycastTarget = false;
    popup->coinsText = Label(*Element("Coins", *card, {1, 1}, {110, 40}, {-156, -44}), "0", 28, Ink,
                             engine::Text::Alignment::Left);
    popup->closeButton =
        Button("shopCloseButton", *card, "", {1, 1}, {68, 68}, {-48, -48}, ButtonBlue);
    Label(popup->closeButton->GetGameObject(), "\u00d7", 40, Color::White());

    GameObject* grid = Element("Grid", *card, {0.5f, 1}, {490, 608}, {0, -392});
    const auto& skins = SkinCatalogue::Shared().Skins();
    int index = 0;
    for (const SkinRecord& skin : skins) {
        GameObject* cell = Cell(*grid, index++, skin.name);
        Preview(*cell, skin.look);
        ShopPopup::Entry entry = Controls(*cell, skin.name, true, {0.5f, 1}, {0, -110}, {0, -159});
        entry.price = skin.price;
        popup->entries.push_back(std::move(entry));
    }
    // "No ads", bought from the store, on a bar under the skins.
    GameObject* bar = Element("NoAdsBar", *card, {0.5f, 0}, {470, 104}, {0, 66});
    auto* barFace = bar->AddComponent<engine::Image>();
    barFace->sprite = "rounded";
    barFace->color = Color(0.88f, 0.85f, 0.78f, 1);
    barFace->raycastTarget = false;
    GameObject* badge = Element("Badge", *bar, {0, 0.5f}, {70, 70}, {52, 0});
    auto* circle = badge->AddComponent<engine::Image>();
    circle->sprite = "circle";
    circle->color = Color(0.85f, 0.25f, 0.2f, 1);
    circle->raycastTarget = false;
    Label(*badge, "AD", 28, Color::White());
    Label(*Element("Cross", *badge, {0.5f, 0.5f}, {70, 70}, {0, 0}), "/", 58, Color(1, 1, 1, 0.9f));
    Label(*Element("Name", *bar, {0, 0.5f}, {200, 32}, {205, 14}), "No ads", 26, Ink,
          engine::Text::Alignment::Left);
    Label(*Element("What", *bar, {0, 0.5f}, {200, 24}, {205, -18}), "Play without ads", 19,
          Color(0.3f, 0.3f, 0.35f, 1), engine::Text::Alignment::Left);
    ShopPopup::Entry noAds =
        Controls(*bar, ShopPopup::NoAdsName, false, {1, 0.5f}, {-80, 34}, {-80, -12});
    noAds.product = true;
    popup->entries.push_back(std::move(noAds));
    popup->productPrice = Purchases::Instance()
                              ? Purchases::Instance()->PriceOf(Purchases::NoAdsProduct)
                              : std::string();
    popup->onBuyProduct = [](const std::string&) {
        if (Purchases* purchases = Purchases::Instance()) purchases->Buy(Purchases::NoAdsProduct);
    };
}

}  // namespace Kelvarro::Content
