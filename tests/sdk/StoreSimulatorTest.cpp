// The store's stand-in: a purchase that succeeds, is declined or cancelled, what it keeps in its
// receipt, and a receipt that cannot be read, which is moved aside and restores nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "sdk/store/StoreSimulator.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

namespace fs = std::filesystem;

class StoreSimulatorTest : public ::testing::Test {
  protected:
    explicit StoreSimulatorTest() {
        sdk::StoreEvents& e = store.Events();
        e.purchaseSucceeded +=
            [this](const sdk::StorePurchase& p) { heard.push_back("bought:" + p.product); };
        e.purchaseCancelled += [this](const std::string& p) { heard.push_back("cancelled:" + p); };
        e.purchaseFailed += [this](const std::string& p, const sdk::StoreError& error) {
            heard.push_back("failed:" + p + ":" + std::to_string(error.code));
        };
        e.purchasesRestored += [this](const std::vector<sdk::StorePurchase>& all) {
            std::string list;
            for (const auto& p : all) list += (list.empty() ? "" : ",") + p.product;
            heard.push_back("restored:" + list);
        };
    }
    // The sheet's moment passes and the events come out, as the receiver does each frame.
    void Answer(float seconds = 3.1f) {
        store.Advance(seconds);
        store.DispatchPending();
    }
    void Write(const std::string& text) {
        std::ofstream(store.ReceiptPath(), std::ios::binary | std::ios::trunc) << text;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TempDataDir dir;
    engine::LogCapture log;
    sdk::StoreSimulator store;
    std::vector<std::string> heard;
};

TEST_F(StoreSimulatorTest, APurchaseWaitsOnTheSheetThenIsKeptAndRestored) {
    EXPECT_EQ(store.PriceOf("no_ads"), "$1.99");
    store.Purchase("no_ads");
    Answer(2.5f);
    EXPECT_TRUE(heard.empty());  // still on the sheet
    EXPECT_TRUE(store.Pending());
    EXPECT_TRUE(store.Sheet().shown);
    EXPECT_EQ(store.Sheet().price, "$1.99");
    Answer(0.6f);
    EXPECT_EQ(heard, std::vector<std::string>{"bought:no_ads"});
    ASSERT_TRUE(store.ReadReceipt());
    EXPECT_EQ(store.ReadReceipt()->size(), 1u);

    // A later start finds it; buying it again hands back the same purchase.
    sdk::StoreSimulator later;
    std::vector<std::string> restored;
    later.Events().purchasesRestored += [&](const std::vector<sdk::StorePurchase>& all) {
        for (const auto& p : all) restored.push_back(p.product);
    };
    later.RestorePurchases();
    later.DispatchPending();
    EXPECT_EQ(restored, std::vector<std::string>{"no_ads"});
    store.Purchase("no_ads");
    Answer();
    EXPECT_EQ(heard.back(), "bought:no_ads");
    EXPECT_EQ(store.ReadReceipt()->size(), 1u);
}

TEST_F(StoreSimulatorTest, ADeclinedCancelledBusyOrUnknownPurchaseKeepsNothing) {
    store.Settings().declineRate = 1;
    store.Purchase("no_ads");
    Answer();
    store.Settings().declineRate = 0;
    store.Purchase("no_ads");
    EXPECT_TRUE(store.Cancel());
    EXPECT_FALSE(store.Cancel());
    Answer();
    store.Purchase("no_ads");
    store.Purchase("no_ads");  // while the first is on the sheet
    store.Cancel();
    store.Purchase("gold_pack");
    Answer();
    EXPECT_EQ(heard,
              (std::vector<std::string>{"failed:no_ads:4", "cancelled:no_ads", "failed:no_ads:7",
                                        "cancelled:no_ads", "failed:gold_pack:5"}));
    EXPECT_FALSE(fs::exists(store.ReceiptPath()));
    store.RestorePurchases();
    store.DispatchPending();
    EXPECT_EQ(heard.back(), "restored:");
}

TEST_F(StoreSimulatorTest, AReceiptThatCannotBeReadIsMovedAsideAndRestoresNothing) {
    store.Purchase("no_ads");
    Answer();
    const std::string good = Read(store.ReceiptPath());
    ASSERT_FALSE(good.empty());
    // Cut short, not the store's at all, or changed by hand (the check no longer matches).
    std::string edited = good;
    edited.replace(edited.find("no_ads"), 6, "no_adz");
    const std::string damaged[] = {good.substr(0, good.size() / 2), "{\"purchases\":[]}", edited};
    for (const std::string& text : damaged) {
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            if (entry.path().filename().string().find(".damaged") != std::string::npos)
                fs::remove(entry.path());
        Write(text);
        heard.clear();
        store.RestorePurchases();
        store.DispatchPending();
        EXPECT_EQ(heard, std::vector<std::string>{"restored:"}) << text;
        EXPECT_FALSE(fs::exists(store.ReceiptPath())) << text;
        EXPECT_EQ(Read(store.ReceiptPath() + ".damaged"), text);
    }
    EXPECT_EQ(log.Count("could not be read"), 3);

    // The next purchase starts a new receipt and leaves the damaged one where it is.
    engine::Time::SetLocalNowSource([] { return engine::CalendarTime{2026, 3, 7, 9, 5, 1}; });
    Write("garbage");
    store.Purchase("no_ads");
    Answer();
    EXPECT_EQ(heard.back(), "bought:no_ads");
    EXPECT_EQ(store.ReadReceipt()->size(), 1u);
    EXPECT_EQ(Read(store.ReceiptPath() + ".damaged-20260307-090501"), "garbage");
    engine::Time::SetLocalNowSource({});
}

// On screen the sheet takes every press and key before the game: its Buy answers at once, its
// Cancel and the back key cancel, and the game sees none of them.
TEST(StoreSheet, TakesThePressesItsButtonsActAndTheBackKeyCancels) {
    TempDataDir dir;
    TestWorld world;
    engine::World& w = world.World();
    sdk::StoreSimulator store;
    std::vector<std::string> heard;
    store.Events().purchaseSucceeded +=
        [&](const sdk::StorePurchase& p) { heard.push_back("bought:" + p.product); };
    store.Events().purchaseCancelled +=
        [&](const std::string& p) { heard.push_back("cancelled:" + p); };
    auto press = [&](const sdk::ScreenRect& r) {
        const float x = (r.x + r.width / 2) * w.ScreenWidth();
        const float y = (r.y + r.height / 2) * w.ScreenHeight();
        world.PointerDown(x, y);
        world.Frame();
        const bool gameSaw = engine::Input::GetMouseButtonDown(0);
        world.PointerUp(x, y);
        world.Frame(2);
        return gameSaw;
    };

    store.Purchase("no_ads");
    world.Frame();
    world.Key(engine::KeyCode::Escape);
    EXPECT_FALSE(engine::Input::GetKeyDown(engine::KeyCode::Escape));
    world.Frame(2);
    EXPECT_EQ(heard, std::vector<std::string>{"cancelled:no_ads"});

    store.Purchase("no_ads");
    world.Frame();
    EXPECT_FALSE(press({0.45f, 0.5f, 0.1f, 0.1f}));  // the sheet's backdrop: nothing happens
    EXPECT_TRUE(store.Pending());
    EXPECT_FALSE(press(store.Sheet().cancelButton));
    EXPECT_FALSE(store.Pending());
    store.Purchase("no_ads");
    world.Frame();
    EXPECT_FALSE(press(store.Sheet().buyButton));
    EXPECT_EQ(heard,
              (std::vector<std::string>{"cancelled:no_ads", "cancelled:no_ads", "bought:no_ads"}));
    // With no sheet up the game has its presses again.
    EXPECT_TRUE(press({0.45f, 0.5f, 0.1f, 0.1f}));
}

}  // namespace
}  // namespace Kelvarro::Testing
