// What the studio hears beside the advertising events: an install's first open, a session's
// start and end, each level's progress from the battle's announcements, every advertising
// format's life, purchases with their prices, coins earned and spent, and the failures the error
// boundary caught. Each is checked with its parameters as the back end receives them.
#include <stdexcept>

#include "AdsFixture.h"
#include "core/EventManager.h"
#include "data/SkinCatalogue.h"
#include "data/Wallet.h"
#include "engine/Application.h"
#include "sdk/store/StoreSimulator.h"
#include "services/Analytics.h"
#include "services/GameServices.h"
#include "services/LevelReward.h"
#include "services/Purchases.h"
#include "services/StorePrices.h"

namespace Kelvarro::Testing {
namespace {

using Names = std::vector<std::string>;
using Params = std::map<std::string, std::string>;

class StudioReportsTest : public AdsTest {
  protected:
    void Boot() {
        services = GameServices::Create();
        MakeAnalyticsReady();
        world->Frame();  // what waited for the back end goes out
    }
    // The reports the back end received, in order, as name and parameters.
    std::vector<std::pair<std::string, Params>> Sent() const {
        std::vector<std::pair<std::string, Params>> sent;
        for (const auto& e : eventAnalytics->events) {
            if (!StudioReport(e.name)) continue;
            Params p;
            for (const auto& [name, value] : e.parameters) p[name] = value;
            sent.emplace_back(e.name, p);
        }
        return sent;
    }
    std::vector<std::pair<std::string, Params>> TakeSent() {
        auto sent = Sent();
        eventAnalytics->events.clear();
        return sent;
    }
    void Announce(LevelMoment moment, uint64_t battle, bool won = true) {
        LevelAnnouncer::Announce({moment, battle, won});
    }

    GameServices* services = nullptr;
};

TEST_F(StudioReportsTest, FirstOpenComesOncePerInstallAndEverySessionStartsAndEnds) {
    Boot();
    EXPECT_EQ(Reports(), (Names{"first_open", "session_start"}));
    P().SetLevel(3);
    Announce(LevelMoment::Start, 1);
    world->Frame(8, 0.25);
    Announce(LevelMoment::End, 1);
    world->Frame(4, 0.25);
    world->World().NotifyQuit();
    const auto sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().first, "session_end");
    // Game time of the session: 1/60 s, then twelve quarter seconds.
    EXPECT_EQ(sent.back().second, (Params{{"session_ms", "3017"}, {"levels_played", "1"}}));

    // The same install starts again: no first open.
    world.reset();
    world = std::make_unique<TestWorld>();
    design->events.clear();
    GameServices::Create();
    EXPECT_EQ(Reports(), (Names{"session_start"}));
}

TEST_F(StudioReportsTest, LevelsReportTheirLevelResultAndDuelLength) {
    Boot();
    P().SetLevel(7);
    TakeSent();
    Announce(LevelMoment::Start, 11);
    world->Frame(4, 0.25);
    Announce(LevelMoment::Fight, 11);
    world->Frame(10, 0.25);
    Announce(LevelMoment::End, 11, true);
    Announce(LevelMoment::End, 11, false);  // the other warrior falls too: no second end
    P().SetLevel(8);
    world->Frame();
    Announce(LevelMoment::Start, 12);  // after a win the next level is a level_next too
    world->Frame();
    Announce(LevelMoment::End, 12, false);  // lost before the duel opened
    world->Frame();
    Announce(LevelMoment::Start, 13);  // after a loss: no level_next
    EXPECT_EQ(TakeSent(),
              (std::vector<std::pair<std::string, Params>>{
                  {"level_start", {{"level", "7"}}},
                  {"level_fight", {{"level", "7"}}},
                  {"level_end", {{"level", "7"}, {"result", "win"}, {"duel_ms", "2500"}}},
                  {"level_start", {{"level", "8"}}},
                  {"level_next", {{"level", "8"}}},
                  {"level_end", {{"level", "8"}, {"result", "lose"}, {"duel_ms", "0"}}},
                  {"level_start", {{"level", "8"}}},
              }));
}

TEST_F(StudioReportsTest, EveryAdFormatReportsItsLoadsShowsClicksAndCloses) {
    Boot();
    remote->CompleteDefaults();
    world->Frame();
    TakeSent();
    using Row = std::pair<std::string, Params>;
    auto ad = [](const char* name, const char* format, const char* placement,
                 const char* reason = nullptr) {
        Params p{{"ad_format", format}, {"placement", placement}};
        if (reason) p["reason"] = reason;
        return Row{name, p};
    };

    // An interstitial cycle: a failed load, a retry that fills, a show, a click, the close.
    RunUntil(4.0f);  // the first load comes 3 s after start-up
    FailLoad();
    FinishLoad();
    RunUntil(60.0f);
    ASSERT_TRUE(Show());
    ads->events.interstitialAdShowSucceeded.Invoke();
    ads->events.interstitialAdClicked.Invoke();
    ads->events.interstitialAdClosed.Invoke();
    auto sent = TakeSent();
    sent.erase(std::remove_if(sent.begin(), sent.end(),
                              [](const Row& r) {
                                  return !r.second.count("ad_format") ||
                                         r.second.at("ad_format") != "interstitial";
                              }),
               sent.end());
    EXPECT_EQ(sent, (std::vector<Row>{ad("ad_load_requested", "interstitial", "FS45"),
                                      ad("ad_load_failed", "interstitial", "FS45", "No fill"),
                                      ad("ad_load_requested", "interstitial", "FS45"),
                                      ad("ad_load_filled", "interstitial", "FS45"),
                                      ad("ad_shown", "interstitial", "FS45"),
                                      ad("ad_clicked", "interstitial", "FS45"),
                                      ad("ad_closed", "interstitial", "FS45"),
                                      ad("ad_load_requested", "interstitial", "FS45")}));

    // A banner: loaded and shown at once, clicked, hidden; a later load that fails.
    ads->events.bannerAdLoaded.Invoke();
    ads->events.bannerAdClicked.Invoke();
    A().HideBanner();
    ads->events.bannerAdLoadFailed.Invoke({520, "No banner"});
    EXPECT_EQ(TakeSent(),
              (std::vector<Row>{
                  ad("ad_load_filled", "banner", "bottom"), ad("ad_shown", "banner", "bottom"),
                  ad("ad_clicked", "banner", "bottom"), ad("ad_closed", "banner", "bottom"),
                  ad("ad_load_failed", "banner", "bottom", "No banner")}));

    // Rewarded videos: the player's ask is the request; none there is a failed fill.
    A().ShowRewardedVideo("shop");
    ads->rewardedVideoAvailable = true;
    A().ShowRewardedVideo("double_coins");
    ads->events.rewardedVideoAdOpened.Invoke();
    ads->events.rewardedVideoAdClicked.Invoke({"DefaultRewardedVideo", "Virtual Item", 1});
    ads->events.rewardedVideoAdRewarded.Invoke({"DefaultRewardedVideo", "Virtual Item", 1});
    ads->events.rewardedVideoAdClosed.Invoke();
    EXPECT_EQ(TakeSent(),
              (std::vector<Row>{ad("ad_load_requested", "rewarded", "shop"),
                                ad("ad_load_failed", "rewarded", "shop", "not_available"),
                                ad("ad_load_requested", "rewarded", "double_coins"),
                                ad("ad_load_filled", "rewarded", "double_coins"),
                                ad("ad_shown", "rewarded", "double_coins"),
                                ad("ad_clicked", "rewarded", "double_coins"),
                                ad("ad_closed", "rewarded", "double_coins"),
                                ad("ad_rewarded", "rewarded", "double_coins")}));
}

TEST_F(StudioReportsTest, PurchasesReportTheirPriceCurrencyOrderAndWhyOneFailed) {
    const auto products = StorePrices::Load(KELVARRO_SOURCE_DIR "/assets/store.json");
    ASSERT_TRUE(products);
    sdk::StoreSimulatorSettings settings;
    settings.products = *products;
    settings.declineRate = 0;
    auto* store = Install<sdk::Store>(std::make_unique<sdk::StoreSimulator>(settings));
    Boot();
    Purchases& purchases = *Purchases::Instance();
    purchases.Init();
    world->Frame();
    TakeSent();

    purchases.Buy("no_ads");
    store->Cancel();
    world->Frame();
    store->Settings().declineRate = 1;
    purchases.Buy("no_ads");
    store->Confirm();
    world->Frame();
    store->Settings().declineRate = 0;
    purchases.Buy("no_ads");
    store->Confirm();
    world->Frame();
    const Params price{{"product", "no_ads"}, {"price_micros", "1990000"}, {"currency", "USD"}};
    auto with = [&](Params more) {
        Params p = price;
        p.merge(more);
        return p;
    };
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0], (std::pair<std::string, Params>{"iap_started", price}));
    EXPECT_EQ(sent[1],
              (std::pair<std::string, Params>{"iap_failed", with({{"reason", "cancelled"}})}));
    EXPECT_EQ(sent[3],
              (std::pair<std::string, Params>{"iap_failed", with({{"reason", "declined"}})}));
    EXPECT_EQ(sent[5].first, "iap_succeeded");
    EXPECT_EQ(sent[5].second.at("currency"), "USD");
    EXPECT_FALSE(sent[5].second.at("order_id").empty());
    EXPECT_TRUE(P().Vip());
}

TEST_F(StudioReportsTest, CoinsEarnedAndSpentNameTheirSourceOrSinkAndTheBalanceAfter) {
    Boot();
    TakeSent();
    P().SetCoinAmount(0);
    LevelReward* reward = engine::GameObject::Create("Reward")->AddComponent<LevelReward>();
    reward->coinsForLevel = [](int32_t) { return 300; };
    reward->OnLevelEnd(true);
    const SkinRecord* skin = SkinCatalogue::Shared().Find("Pirate");
    ASSERT_TRUE(skin);
    ASSERT_EQ(Wallet::BuySkin(P(), *skin), Wallet::Result::Bought);
    world->Frame(10);  // the bus hands out the purchase, one event a frame
    EXPECT_EQ(TakeSent(),
              (std::vector<std::pair<std::string, Params>>{
                  {"coins_earned", {{"source", "win"}, {"coins", "300"}, {"balance", "300"}}},
                  {"coins_spent",
                   {{"sink", "skin"}, {"item", "Pirate"}, {"coins", "250"}, {"balance", "50"}}},
              }));
}

struct Breaks : engine::Component {
    void Update() override {
        throw std::runtime_error("cannot read /home/ann/.local/share/kelvarro/save.dat: gone");
    }
};

TEST_F(StudioReportsTest, CaughtFailuresAreReportedOnceWithoutPaths) {
    Boot();
    TakeSent();
    engine::GameObject::Create("Broken")->AddComponent<Breaks>();
    world->Frame(5);  // fails every frame; the boundary logs it once
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "error");
    EXPECT_EQ(sent[0].second.at("error_where"),
              "Update of Kelvarro::Testing::(anonymous namespace)::Breaks");
    EXPECT_EQ(sent[0].second.at("error_what"), "cannot read <path>: gone");
}

}  // namespace
}  // namespace Kelvarro::Testing
