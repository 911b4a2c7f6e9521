// Removing the ads in the whole game: "No ads" bought in the shop through the store's stand-in
// makes the player VIP and announces IapPurchased; VIP stays out of the save, and every start
// restores it from the store's receipt, so twenty levels after a restart show no advertisement
// at all. A cancelled or declined purchase changes nothing and a declined one says so.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>

#include "app/Autoplay.h"
#include "app/Game.h"
#include "battle/Gameplay.h"
#include "core/EventManager.h"
#include "data/Profile.h"
#include "data/Security.h"
#include "engine/Application.h"
#include "engine/AtomicFile.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "scenes/SceneManager.h"
#include "scenes/ShopPopup.h"
#include "sdk/Services.h"
#include "sdk/ads/AdSimulator.h"
#include "sdk/java/Toasts.h"
#include "sdk/store/StoreSimulator.h"
#include "services/Ads.h"
#include "services/GameServices.h"
#include "services/Purchases.h"
#include "tests/support/GameInput.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

struct Heard {
    std::vector<std::string> products;
    void OnEvent(const std::any& data) { products.push_back(std::any_cast<std::string>(data)); }
};

class PurchasesTest : public ::testing::Test {
  protected:
    // The program's start: the ad simulator, the store, the game and its services.
    void Start(double storeDecline = 0) {
        game.reset();
        sdk::Services::Clear();
        engine::Application::SetHeadless(true);
        GameServices::InstallAdSimulator(1.0, 7);
        GameServices::InstallStoreSimulator(storeDecline, 7);
        game = std::make_unique<Game>();
        GameServices::Create();
        EventManager::Instance()->Subscribe(EventType::IapPurchased,
                                            EventListener::Bind<&Heard::OnEvent>(&heard));
        for (int i = 0; i < 60 && !(Gameplay::Instance() && Gameplay::Instance()->m_Played); ++i)
            game->Step();
        game->StepFrames(20);
    }
    void TearDown() override {
        game.reset();
        sdk::Services::Clear();
        sdk::java::Toasts::Clear();
        engine::Application::SetHeadless(false);
    }
    sdk::AdSimulator& AdSdk() {
        return *dynamic_cast<sdk::AdSimulator*>(sdk::Services::Get<sdk::AdMediation>());
    }
    sdk::StoreSimulator& Store() {
        return *dynamic_cast<sdk::StoreSimulator*>(sdk::Services::Get<sdk::Store>());
    }
    // Opens the shop and presses buy:NoAds; the store's sheet is up afterwards.
    ShopPopup* PressNoAds() {
        engine::Button* open = nullptr;
        for (engine::Button* b :
             Gameplay::Instance()->GetGameObject().GetComponentsInChildren<engine::Button>())
            if (b->GetGameObject().Name() == "shopButton") open = b;
        if (!open) return nullptr;
        Tap(*game, *open);
        game->StepFrames(40);
        auto* shop =
            dynamic_cast<ShopPopup*>(SceneManager::Instance()->VisiblePopups().back().Get());
        if (shop) Tap(*game, *shop->Find(ShopPopup::NoAdsName)->buyButton);
        return shop;
    }
    Profile& P() { return *Profile::Instance(); }
    std::string SavedText() {
        Profile::WaitForSaves();
        const engine::ReadResult file = engine::ReadFileLimited(Profile::SavePath(), 1 << 20);
        return Security::Decrypt(file.content, Profile::Passphase()).text;
    }

    TempDataDir dir;
    engine::LogCapture quiet;
    std::unique_ptr<Game> game;
    Heard heard;
};

TEST_F(PurchasesTest, NoAdsBoughtStaysBoughtAcrossARestartAndTwentyLevelsShowNoAd) {
    Start();
    ASSERT_FALSE(P().Vip());
    ShopPopup* shop = PressNoAds();
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->Find(ShopPopup::NoAdsName)->status->text, "$1.99");
    EXPECT_TRUE(Store().Pending());
    game->StepFrames(200);  // the store's sheet confirms itself, then answers
    EXPECT_TRUE(P().Vip());
    EXPECT_EQ(heard.products, std::vector<std::string>{"no_ads"});
    EXPECT_EQ(shop->Find(ShopPopup::NoAdsName)->status->text, "owned");
    EXPECT_FALSE(shop->Find(ShopPopup::NoAdsName)->buyButton->TakesPresses());
    EXPECT_FALSE(AdSdk().Banner().visible);
    P().SetCoinAmount(5);  // something to save
    game->StepFrames(2);
    EXPECT_EQ(SavedText().find("ip"), std::string::npos) << SavedText();  // no "vip"

    // A new start: VIP again from the receipt, before advertising has begun, and then no
    // interstitial, no banner and no video for twenty levels.
    Start();
    EXPECT_TRUE(P().Vip());
    heard.products.clear();
    std::FILE* sink = std::fopen("/dev/null", "w");
    Autoplay player(20, sink);
    bool bannerSeen = false, overlaySeen = false;
    for (int64_t frame = 1; frame <= 60 * 60 * 30 && !player.Finished(); ++frame) {
        player.BeforeFrame(game->World(), frame);
        game->Step();
        player.AfterFrame(game->World(), frame);
        bannerSeen = bannerSeen || AdSdk().Banner().visible;
        overlaySeen = overlaySeen || AdSdk().Overlay().kind != sdk::AdKind::None;
    }
    std::fclose(sink);
    ASSERT_EQ(player.FinishedLevels(), 20);
    EXPECT_TRUE(P().Vip());
    EXPECT_EQ(Ads::Instance()->GetState(), Ads::State::Initialized);  // advertising did run
    EXPECT_FALSE(bannerSeen);
    EXPECT_FALSE(overlaySeen);
    EXPECT_EQ(AdSdk().Stats().interstitialShows, 0);
    EXPECT_EQ(AdSdk().Stats().bannerLoads, 0);
    EXPECT_TRUE(heard.products.empty());  // a restore is no new purchase
}

TEST_F(PurchasesTest, ACancelledOrDeclinedPurchaseLeavesTheAdsAndADeclinedOneSaysSo) {
    Start();
    ASSERT_TRUE(PressNoAds());
    ASSERT_TRUE(Store().Pending());
    // The back key is the store's sheet's while it is up: it cancels, and the shop stays.
    engine::InputEvent back{engine::InputEvent::Kind::KeyDown};
    back.key = engine::KeyCode::Escape;
    game->World().GetInput().Push(back);
    game->StepFrames(1);
    back.kind = engine::InputEvent::Kind::KeyUp;
    game->World().GetInput().Push(back);
    game->StepFrames(60);
    EXPECT_FALSE(Store().Pending());
    EXPECT_EQ(SceneManager::Instance()->VisiblePopupNames(), std::vector<std::string>{"Shop"});
    EXPECT_FALSE(P().Vip());
    EXPECT_EQ(Purchases::Instance()->LastOutcome(), "cancelled");
    EXPECT_FALSE(sdk::java::Toasts::Current());

    Store().Settings().declineRate = 1;
    auto* shop = dynamic_cast<ShopPopup*>(SceneManager::Instance()->VisiblePopups().back().Get());
    Tap(*game, *shop->Find(ShopPopup::NoAdsName)->buyButton);
    game->StepFrames(200);
    EXPECT_FALSE(P().Vip());
    EXPECT_EQ(Purchases::Instance()->LastOutcome(), "failed");
    ASSERT_TRUE(sdk::java::Toasts::Current());
    EXPECT_EQ(sdk::java::Toasts::Current()->text, Purchases::FailedMessage);
    EXPECT_TRUE(heard.products.empty());
    EXPECT_FALSE(Purchases::Instance()->PurchaseUnderWay());
}

}  // namespace
}  // namespace Kelvarro::Testing
