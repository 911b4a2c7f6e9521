// The skin shop in the whole game: opened from the drawing phase through the popup queue, the
// duel waiting while it is up, buying with exactly the price and one coin short, an owned skin,
// what the warrior then wears, the previews in the skins' colours, the back key, and a save
// whose selected skin is out of range.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "app/Game.h"
#include "battle/Gameplay.h"
#include "battle/Player.h"
#include "battle/SkinWearer.h"
#include "data/Profile.h"
#include "data/Security.h"
#include "data/SkinCatalogue.h"
#include "data/UserData.h"
#include "data/Wallet.h"
#include "engine/GameObject.h"
#include "engine/GamePause.h"
#include "engine/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "scenes/SceneManager.h"
#include "scenes/ShopPopup.h"
#include "tests/support/GameInput.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

class ShopTest : public ::testing::Test {
  protected:
    void Start() {
        game = std::make_unique<Game>();
        for (int i = 0; i < 60 && !(Gameplay::Instance() && Gameplay::Instance()->m_Played); ++i)
            game->Step();
        ASSERT_TRUE(Gameplay::Instance());
        game->StepFrames(20);  // the splash has faded
    }
    ShopPopup* Open() {
        engine::Button* button = FindButton("shopButton");
        if (!button) return nullptr;
        Tap(*game, *button);
        auto shown = [] {
            SceneManager* scenes = SceneManager::Instance();
            return scenes && !scenes->VisiblePopupNames().empty() && !scenes->CurrentAction();
        };
        for (int i = 0; i < 120 && !shown(); ++i) game->Step();
        if (!shown()) return nullptr;
        return dynamic_cast<ShopPopup*>(SceneManager::Instance()->VisiblePopups().back().Get());
    }
    engine::Button* FindButton(const std::string& name) {
        for (engine::Button* b :
             Gameplay::Instance()->GetGameObject().GetComponentsInChildren<engine::Button>())
            if (b->GetGameObject().Name() == name) return b;
        return nullptr;
    }
    // A press of the entry's button as a finger makes it (a dimmed one takes none).
    void Press(const engine::Ref<engine::Button>& button) {
        ASSERT_TRUE(button);
        Tap(*game, *button);
    }
    SkinWearer& Wearer() {
        return *Gameplay::Instance()->player->GetGameObject().GetComponentInChildren<SkinWearer>(
            true);
    }
    engine::Color Worn() { return Wearer().body.front()->color; }
    Profile& P() { return *Profile::Instance(); }

    TempDataDir dir;
    engine::LogCapture quiet;
    std::unique_ptr<Game> game;
};

TEST_F(ShopTest, ExactlyThePriceBuysOneCoinShortIsRefusedAndTheWarriorWearsIt) {
    Start();
    P().SetCoinAmount(99);
    ShopPopup* shop = Open();
    ASSERT_TRUE(shop);
    const ShopPopup::Entry& ranger = *shop->Find("Ranger");
    EXPECT_EQ(ranger.status->text, "100");
    EXPECT_FALSE(ranger.buyButton->TakesPresses());  // dimmed: too dear
    Press(ranger.buyButton);
    EXPECT_EQ(P().CoinAmount(), 99);
    EXPECT_EQ(shop->Buy("Ranger"), Wallet::Result::TooDear);  // refused however it is asked
    // The play beneath waits.
    EXPECT_TRUE(engine::GamePause::Of(game->World()).Has(engine::PauseReason::Menu));

    P().SetCoinAmount(100);
    game->StepFrames(1);
    EXPECT_TRUE(ranger.buyButton->TakesPresses());
    Press(ranger.buyButton);
    EXPECT_EQ(P().CoinAmount(), 0);
    EXPECT_EQ(P().CurrentSkin(), "Ranger");
    EXPECT_EQ(ranger.status->text, "owned");
    EXPECT_FALSE(ranger.buyButton->GetGameObject().ActiveSelf());
    EXPECT_FALSE(ranger.selectButton->TakesPresses());  // worn

    // An owned skin: nothing to buy, and wearing it again is a press away.
    const ShopPopup::Entry& girl = *shop->Find("Girl");
    EXPECT_EQ(shop->Buy("Girl"), Wallet::Result::AlreadyOwned);
    EXPECT_EQ(P().CoinAmount(), 0);
    Press(girl.selectButton);
    EXPECT_EQ(P().CurrentSkin(), "Girl");
    Press(ranger.selectButton);
    EXPECT_EQ(P().CurrentSkin(), "Ranger");

    // The back key closes it and the play goes on.
    engine::InputEvent back{engine::InputEvent::Kind::KeyDown};
    back.key = engine::KeyCode::Escape;
    game->World().GetInput().Push(back);
    game->StepFrames(1);
    back.kind = engine::InputEvent::Kind::KeyUp;
    game->World().GetInput().Push(back);
    game->StepFrames(60);
    EXPECT_TRUE(SceneManager::Instance()->VisiblePopupNames().empty());
    EXPECT_FALSE(engine::GamePause::Of(game->World()).Has(engine::PauseReason::Menu));

    // The duel's warrior wears it.
    ASSERT_TRUE(PlayIntoTheDuel(*game));
    const SkinLook& look = SkinCatalogue::Shared().Find("Ranger")->look;
    EXPECT_EQ(Worn(), look.body);
    EXPECT_EQ(Wearer().cap.front()->color, look.cap);
    EXPECT_EQ(Wearer().trousers.front()->color, look.trousers);
    EXPECT_EQ(Wearer().collar.front()->color, look.Collar());

    // What was bought is in the save.
    Profile::WaitForSaves();
    game.reset();
    Start();
    EXPECT_EQ(P().CurrentSkin(), "Ranger");
    EXPECT_TRUE(Wallet::Owns(P(), "Ranger"));
}

TEST_F(ShopTest, EachPreviewIsPaintedInItsSkinsColours) {
    Start();
    ShopPopup* shop = Open();
    ASSERT_TRUE(shop);
    for (const SkinRecord& skin : SkinCatalogue::Shared().Skins()) {
        const ShopPopup::Entry* entry = shop->Find(skin.name);
        ASSERT_TRUE(entry) << skin.name;
        engine::GameObject& cell =
            entry->buyButton->GetGameObject().GetTransform().Parent()->GetGameObject();
        int body = 0, cap = 0, trousers = 0;
        for (engine::Image* piece : cell.GetComponentsInChildren<engine::Image>(true)) {
            body += piece->color == skin.look.body;
            cap += piece->color == skin.look.cap;
            trousers += piece->color == skin.look.trousers;
        }
        EXPECT_GE(body, 3) << skin.name;  // the tunic and both sleeves
        EXPECT_GE(cap, 1) << skin.name;
        EXPECT_GE(trousers, 2) << skin.name;
    }
}

TEST_F(ShopTest, ASavedSkinOutOfRangeWearsTheDefaultLookAndTheShopStillWorks) {
    UserData record = UserData::NewRecord();
    record.skins = std::vector<std::string>{"Humanoid", "Boy", "Girl"};
    record.currentSkin = 7;
    record.nCoins = 300;
    std::ofstream(Profile::SavePath(), std::ios::binary)
        << Security::Encrypt(record.ToJson(), Profile::Passphase()).text;
    Start();
    ASSERT_EQ(P().CurrentSkinIndex(), 7);  // kept as saved
    EXPECT_EQ(P().CurrentSkin(), "");
    ASSERT_TRUE(PlayIntoTheDuel(*game));
    EXPECT_EQ(Worn(), SkinCatalogue::Shared().Default().look.body);
    // On the result, the shop.
    Gameplay::Instance()->player->Dead();
    game->StepFrames(30);
    ShopPopup* shop = Open();
    ASSERT_TRUE(shop);
    for (const char* owned : {"Humanoid", "Boy", "Girl"})  // none of them is worn
        EXPECT_TRUE(shop->Find(owned)->selectButton->TakesPresses()) << owned;
    Press(shop->Find("Pirate")->buyButton);
    EXPECT_EQ(P().CoinAmount(), 50);
    EXPECT_EQ(P().CurrentSkin(), "Pirate");
    EXPECT_EQ(P().CurrentSkinIndex(), 3);
    game->StepFrames(2);
    EXPECT_EQ(Worn(), SkinCatalogue::Shared().Find("Pirate")->look.body);
    EXPECT_TRUE(Wearer().topHat->ActiveSelf());
}

}  // namespace
}  // namespace Kelvarro::Testing
