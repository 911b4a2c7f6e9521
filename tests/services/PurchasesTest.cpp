// Removing the ads in the whole game: "No ads" bought in the shop through the store's sheet,
// which waits for the player's Buy, makes the player VIP and announces IapPurchased; VIP stays
// out of the save, and every start grants it from the game's receipt, so twenty levels after a
// restart show no advertisement at all. A receipt deleted, damaged or left half-written is
// restored from the store at the next start; the settings' Restore purchases asks the store
// again. A cancelled or declined purchase changes nothing and a declined one says so.
#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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
#include "scenes/SettingsPopup.h"
#include "scenes/ShopPopup.h"
#include "sdk/Services.h"
#include "sdk/ads/AdSimulator.h"
#include "sdk/java/Toasts.h"
#include "sdk/store/PurchaseFile.h"
#include "sdk/store/StoreSimulator.h"
#include "services/Ads.h"
#include "services/GameServices.h"
#include "services/Purchases.h"
#include "tests/support/GameInput.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
    // A button of the store's sheet, as the player sees it; null while the sheet is down.
    engine::Button* SheetButton(const std::string& name) {
        std::function<engine::Button*(engine::GameObject&)> find =
            [&](engine::GameObject& go) -> engine::Button* {
            if (!go.ActiveInHierarchy()) return nullptr;
            if (go.Name() == name) return go.GetComponent<engine::Button>();
            for (auto& child : go.GetTransform().Children())
                if (engine::Button* b = find(*child)) return b;
            return nullptr;
        };
        for (engine::GameObject* root : game->World().DontDestroyOnLoadScene().GetRootGameObjects())
            if (engine::Button* b = find(*root)) return b;
        return nullptr;
    }
    // The player answers the sheet; false when it is not up.
    bool Answer(const std::string& name) {
        engine::Button* button = SheetButton(name);
        if (!button) return false;
        Tap(*game, *button);
        game->StepFrames(2);
        return true;
    }
    std::vector<std::string> Toasts() {
        auto toast = sdk::java::Toasts::Current();
        return toast ? std::vector<std::string>{toast->text} : std::vector<std::string>{};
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
    game->StepFrames(60 * 60 * 2);  // the sheet waits for the player, however long
    EXPECT_EQ(Store().Sheet().mode, sdk::SheetMode::Confirm);
    EXPECT_FALSE(P().Vip());
    ASSERT_TRUE(Answer("storeConfirm"));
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
    Testing::PressBack(*game);
    game->StepFrames(59);
    EXPECT_FALSE(Store().Pending());
    EXPECT_EQ(SceneManager::Instance()->VisiblePopupNames(), std::vector<std::string>{"Shop"});
    EXPECT_FALSE(P().Vip());
    EXPECT_EQ(Purchases::Instance()->LastOutcome(), "cancelled");
    EXPECT_FALSE(sdk::java::Toasts::Current());

    auto* shop = dynamic_cast<ShopPopup*>(SceneManager::Instance()->VisiblePopups().back().Get());
    Tap(*game, *shop->Find(ShopPopup::NoAdsName)->buyButton);
    ASSERT_TRUE(Answer("storeCancel"));
    EXPECT_FALSE(Store().Pending());
    EXPECT_EQ(Purchases::Instance()->LastOutcome(), "cancelled");

    Store().Settings().declineRate = 1;
    Tap(*game, *shop->Find(ShopPopup::NoAdsName)->buyButton);
    ASSERT_TRUE(Answer("storeConfirm"));
    game->StepFrames(2);
    EXPECT_FALSE(P().Vip());
    EXPECT_EQ(Purchases::Instance()->LastOutcome(), "failed");
    ASSERT_TRUE(sdk::java::Toasts::Current());
    EXPECT_EQ(sdk::java::Toasts::Current()->text, Purchases::FailedMessage);
    EXPECT_TRUE(heard.products.empty());
    EXPECT_FALSE(Purchases::Instance()->PurchaseUnderWay());
    EXPECT_FALSE(Store().ReadRecord()) << "a declined payment is no purchase";
}

// What the game keeps of a purchase can be lost in many ways; the store's own record brings it
// back at the next start, and the receipt is written anew. Leftover temporary files of the
// receipt go at start, and a damaged receipt is moved aside, not written over.
TEST_F(PurchasesTest, AReceiptLostOrDamagedIsRestoredFromTheStoreAtTheNextStart) {
    Start();
    ASSERT_TRUE(PressNoAds());
    ASSERT_TRUE(Answer("storeConfirm"));
    ASSERT_TRUE(P().Vip());
    const std::string receipt = Purchases::ReceiptPath();
    const std::string good = Bytes(receipt);
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* what;
        std::string text;  // none: the receipt is gone
        bool movedAside;
    };
    const Case cases[] = {{"deleted", "", false},
                          {"cut short", good.substr(0, good.size() / 2), true},
                          {"not a receipt", "garbage", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.reset();
        heard.products.clear();
        namespace fs = std::filesystem;
        fs::remove(receipt);
        fs::remove(receipt + ".damaged");
        if (!c.text.empty()) std::ofstream(receipt, std::ios::binary) << c.text;
        std::ofstream(receipt + ".tmp-killedmidw", std::ios::binary) << good.substr(0, 9);
        Start();
        EXPECT_TRUE(P().Vip());
        const auto kept = sdk::PurchaseFile::Parse(Bytes(receipt));
        ASSERT_TRUE(kept);
        EXPECT_TRUE(sdk::PurchaseFile::Holds(*kept, Purchases::NoAdsProduct));
        EXPECT_EQ(Bytes(receipt + ".damaged"), c.movedAside ? c.text : "");
        EXPECT_TRUE(engine::LeftoverTemporariesOf(receipt).empty());
        EXPECT_TRUE(heard.products.empty()) << "a restore is no new purchase";
    }
}

// The settings' Restore purchases asks the store again and says what came back; a purchase the
// game lost track of meanwhile is granted by the store's "already owned", charging nothing.
TEST_F(PurchasesTest, RestorePurchasesAsksTheStoreAgainAndAnOwnedPurchaseIsNotChargedTwice) {
    Start();
    SettingsPopup* settings = OpenSettings(*game);
    ASSERT_TRUE(settings);
    engine::Button* restore = nullptr;
    for (engine::Button* b : settings->GetGameObject().GetComponentsInChildren<engine::Button>())
        if (b->GetGameObject().Name() == "restoreButton") restore = b;
    ASSERT_TRUE(restore);
    Tap(*game, *restore);
    game->StepFrames(2);
    EXPECT_EQ(Toasts(), std::vector<std::string>{Purchases::NothingToRestoreMessage});
    EXPECT_FALSE(P().Vip());
    settings->Close();
    game->StepFrames(60);

    ASSERT_TRUE(PressNoAds());
    ASSERT_TRUE(Answer("storeConfirm"));
    ASSERT_TRUE(P().Vip());
    P().SetVip(false);  // the game forgets, as a wiped phone would
    game->StepFrames(1);
    auto* shop = dynamic_cast<ShopPopup*>(SceneManager::Instance()->VisiblePopups().back().Get());
    Tap(*game, *shop->Find(ShopPopup::NoAdsName)->buyButton);
    EXPECT_EQ(Store().Sheet().mode, sdk::SheetMode::Owned);
    ASSERT_TRUE(Answer("storeConfirm"));
    EXPECT_TRUE(P().Vip());
    EXPECT_EQ(Purchases::Instance()->LastOutcome(), "owned");
    EXPECT_EQ(Store().ReadRecord()->size(), 1u) << "paid once";
    EXPECT_EQ(heard.products, std::vector<std::string>{"no_ads"});
    shop->Close();
    game->StepFrames(60);

    // Asked again with the receipt gone: the store's answer brings it back.
    std::filesystem::remove(Purchases::ReceiptPath());
    settings = OpenSettings(*game);
    ASSERT_TRUE(settings);
    Tap(*game, *restore);
    game->StepFrames(2);
    EXPECT_EQ(Toasts(), std::vector<std::string>{Purchases::RestoredMessage});
    EXPECT_TRUE(sdk::PurchaseFile::Load(Purchases::ReceiptPath()).status ==
                sdk::PurchaseFile::Read::Status::Ok);
}

}  // namespace
}  // namespace Kelvarro::Testing
