// The store's stand-in: a purchase waits on the sheet until the player answers it and is kept
// in the store's own record before it is reported; what the player owns is never charged again;
// a purchase that is declined, cancelled or cannot be kept leaves no trace; a record that cannot
// be read is moved aside; and on screen the sheet takes every press and key, inside the safe
// area.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/AtomicFile.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "sdk/store/PurchaseFile.h"
#include "sdk/store/StoreSimulator.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class StoreSimulatorTest : public ::testing::Test {
  protected:
    StoreSimulatorTest() { Listen(store); }
    void Listen(sdk::StoreSimulator& s) {
        sdk::StoreEvents& e = s.Events();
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
    size_t Kept() {
        auto record = store.ReadRecord();
        return record ? record->size() : 0;
    }

    TempDataDir dir;
    engine::LogCapture log;
    sdk::StoreSimulator store;
    std::vector<std::string> heard;
};

TEST_F(StoreSimulatorTest, APurchaseWaitsForTheBuyAndWhatIsOwnedIsNeverChargedAgain) {
    EXPECT_EQ(store.PriceOf("no_ads"), "$1.99");
    store.Purchase("no_ads");
    for (int i = 0; i < 1000; ++i) store.DispatchPending();  // no answer comes by itself
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(store.Sheet().mode, sdk::SheetMode::Confirm);
    EXPECT_EQ(store.Sheet().price, "$1.99");
    EXPECT_EQ(store.Sheet().title, "No ads");
    EXPECT_EQ(Kept(), 0u);
    ASSERT_TRUE(store.Confirm());
    // Paid means kept: the record holds it before the game hears of it.
    EXPECT_EQ(Kept(), 1u);
    store.DispatchPending();
    EXPECT_EQ(heard, std::vector<std::string>{"bought:no_ads"});

    // Bought again (a game that lost track of it): the sheet says so, and whichever way it is
    // closed the answer is "already owned", with nothing charged.
    for (bool confirm : {true, false}) {
        heard.clear();
        store.Purchase("no_ads");
        EXPECT_EQ(store.Sheet().mode, sdk::SheetMode::Owned);
        confirm ? store.Confirm() : store.Cancel();
        store.DispatchPending();
        EXPECT_EQ(heard, std::vector<std::string>{"failed:no_ads:9"});
        EXPECT_EQ(Kept(), 1u);
    }

    // A later start restores it from the store's own record.
    sdk::StoreSimulator later;
    heard.clear();
    Listen(later);
    later.RestorePurchases();
    later.DispatchPending();
    EXPECT_EQ(heard, std::vector<std::string>{"restored:no_ads"});
}

TEST_F(StoreSimulatorTest, ADeclinedCancelledBusyOrUnknownPurchaseKeepsNothing) {
    store.Settings().declineRate = 1;
    store.Purchase("no_ads");
    store.Confirm();
    store.DispatchPending();
    store.Settings().declineRate = 0;
    store.Purchase("no_ads");
    EXPECT_TRUE(store.Cancel());
    EXPECT_FALSE(store.Cancel());
    EXPECT_FALSE(store.Confirm());
    store.DispatchPending();
    store.Purchase("no_ads");
    store.Purchase("no_ads");  // while the first is on the sheet
    store.Cancel();
    store.Purchase("gold_pack");
    store.DispatchPending();
    EXPECT_EQ(heard,
              (std::vector<std::string>{"failed:no_ads:4", "cancelled:no_ads", "failed:no_ads:7",
                                        "cancelled:no_ads", "failed:gold_pack:5"}));
    EXPECT_FALSE(fs::exists(store.RecordPath()));
    store.RestorePurchases();
    store.DispatchPending();
    EXPECT_EQ(heard.back(), "restored:");
}

// A payment the store cannot record (its folder a file) is no payment: the purchase fails and
// a later one succeeds once the record can be written.
TEST_F(StoreSimulatorTest, APurchaseThatCannotBeRecordedFailsAndChargesNothing) {
    const fs::path folder = fs::path(store.RecordPath()).parent_path();
    Write(folder.string(), "in the way");
    store.Purchase("no_ads");
    store.Confirm();
    store.DispatchPending();
    EXPECT_EQ(heard, std::vector<std::string>{"failed:no_ads:8"});
    fs::remove(folder);
    store.Purchase("no_ads");
    store.Confirm();
    store.DispatchPending();
    EXPECT_EQ(heard.back(), "bought:no_ads");
    EXPECT_EQ(Kept(), 1u);
}

TEST_F(StoreSimulatorTest, ARecordThatCannotBeReadIsMovedAsideAndRestoresNothing) {
    store.Purchase("no_ads");
    store.Confirm();
    store.DispatchPending();
    const std::string path = store.RecordPath();
    const std::string good = Read(path);
    ASSERT_FALSE(good.empty());
    // Cut short, not the store's at all, or changed by hand (the check no longer matches).
    std::string edited = good;
    edited.replace(edited.find("no_ads"), 6, "no_adz");
    const std::string damaged[] = {good.substr(0, good.size() / 2), "{\"purchases\":[]}", edited};
    for (const std::string& text : damaged) {
        fs::remove(path + ".damaged");
        Write(path, text);
        heard.clear();
        store.RestorePurchases();
        store.DispatchPending();
        EXPECT_EQ(heard, std::vector<std::string>{"restored:"}) << text;
        EXPECT_FALSE(fs::exists(path)) << text;
        EXPECT_EQ(Read(path + ".damaged"), text);
    }
    EXPECT_EQ(log.Count("could not be read"), 3);

    // The next purchase starts a new record and leaves the damaged one where it is.
    Write(path, "garbage");
    store.Purchase("no_ads");
    store.Confirm();
    store.DispatchPending();
    EXPECT_EQ(heard.back(), "bought:no_ads");
    EXPECT_EQ(Kept(), 1u);
    EXPECT_EQ(Read(path + ".damaged-2"), "garbage");
}

// At its first use the store clears the temporary files a kill left beside its record, and a
// player of an earlier version, whose purchases only the game's receipt held, keeps them.
TEST(StoreRecord, StartsClearOfLeftoversAndFromAnEarlierVersionsReceipt) {
    TempDataDir dir;
    engine::LogCapture quiet;
    sdk::StoreSimulator store;
    const fs::path record = store.RecordPath();
    Write(record.string() + ".tmp-abcdefghij", "half a rec");
    const fs::path receipt =
        record.parent_path().parent_path() / sdk::StoreSimulator::EarlierReceipt;
    Write(receipt.string(), sdk::PurchaseFile::Write({{"no_ads", "SIM.1.x", "2026-12-01"}}));
    std::vector<std::string> restored;
    store.Events().purchasesRestored += [&](const std::vector<sdk::StorePurchase>& all) {
        for (const auto& p : all) restored.push_back(p.orderId);
    };
    store.RestorePurchases();
    store.DispatchPending();
    EXPECT_EQ(restored, std::vector<std::string>{"SIM.1.x"});
    EXPECT_TRUE(engine::LeftoverTemporariesOf(record.string()).empty());
    // Once the store has its own record, the receipt is the game's business alone.
    fs::remove(receipt);
    restored.clear();
    store.RestorePurchases();
    store.DispatchPending();
    EXPECT_EQ(restored, std::vector<std::string>{"SIM.1.x"});
}

// On screen the sheet takes every press and key before the game: its Buy answers at once, its
// Cancel and the back key cancel, the game sees none of them, and its buttons lie in the safe
// area, reading like a store's.
TEST(StoreSheet, TakesThePressesItsButtonsActAndTheBackKeyCancels) {
    TempDataDir dir;
    TestWorld world;
    engine::World& w = world.World();
    engine::UiSystem& ui = engine::UiSystem::Of(w);
    ui.SetInsets(engine::InsetSource::System, {0, 48, 0, 60});  // a gesture bar and a notch
    sdk::StoreSimulator store;
    std::vector<std::string> heard;
    store.Events().purchaseSucceeded +=
        [&](const sdk::StorePurchase& p) { heard.push_back("bought:" + p.product); };
    store.Events().purchaseCancelled +=
        [&](const std::string& p) { heard.push_back("cancelled:" + p); };
    std::function<engine::GameObject*(engine::GameObject&, const char*)> under =
        [&](engine::GameObject& go, const char* name) -> engine::GameObject* {
        if (!go.ActiveInHierarchy()) return nullptr;
        if (go.Name() == name) return &go;
        for (auto& child : go.GetTransform().Children())
            if (engine::GameObject* found = under(*child, name)) return found;
        return nullptr;
    };
    auto find = [&](const char* name) -> engine::GameObject* {
        for (auto* go : w.DontDestroyOnLoadScene().GetRootGameObjects())
            if (engine::GameObject* found = under(*go, name)) return found;
        return nullptr;
    };
    auto press = [&](engine::Vector2 at) {
        world.PointerDown(at.x, at.y);
        world.Frame();
        const bool gameSaw = engine::Input::GetMouseButtonDown(0);
        world.PointerUp(at.x, at.y);
        world.Frame(2);
        return gameSaw;
    };
    auto pressButton = [&](const char* name) {
        engine::GameObject* button = find(name);
        EXPECT_TRUE(button) << name;
        return button && press(ui.ScreenRect(w, *button).Center());
    };
    const engine::Vector2 middle{w.ScreenWidth() * 0.5f, w.ScreenHeight() * 0.6f};

    store.Purchase("no_ads");
    world.Frame();
    world.Key(engine::KeyCode::Escape);
    EXPECT_FALSE(engine::Input::GetKeyDown(engine::KeyCode::Escape));
    world.Frame(2);
    EXPECT_EQ(heard, std::vector<std::string>{"cancelled:no_ads"});

    store.Purchase("no_ads");
    world.Frame();
    const engine::UiRect safe = ui.SafeArea(w);
    std::string shown;
    for (const char* name : {"storeConfirm", "storeCancel"}) {
        ASSERT_TRUE(find(name)) << name;
        const engine::UiRect r = ui.ScreenRect(w, *find(name));
        EXPECT_TRUE(r.yMin >= safe.yMin && r.yMax <= safe.yMax && r.xMin >= safe.xMin &&
                    r.xMax <= safe.xMax)
            << name << " outside the safe area";
    }
    for (auto* text : find("StoreSheet")->GetComponentsInChildren<engine::Text>())
        shown += text->text + "|";
    EXPECT_NE(shown.find("No ads"), std::string::npos) << shown;
    EXPECT_NE(shown.find("$1.99"), std::string::npos) << shown;
    for (const char* word : {"stand-in", "simulat", "itself"})
        EXPECT_EQ(shown.find(word), std::string::npos) << shown;
    EXPECT_FALSE(press(middle));  // the dimmed game: nothing happens
    EXPECT_TRUE(store.Pending());
    EXPECT_FALSE(pressButton("storeCancel"));
    EXPECT_FALSE(store.Pending());
    EXPECT_FALSE(find("StoreSheet")) << "the sheet went down";
    store.Purchase("no_ads");
    world.Frame();
    EXPECT_FALSE(pressButton("storeConfirm"));
    EXPECT_EQ(heard,
              (std::vector<std::string>{"cancelled:no_ads", "cancelled:no_ads", "bought:no_ads"}));
    // With no sheet up the game has its presses again.
    EXPECT_TRUE(press(middle));
}

}  // namespace
}  // namespace Kelvarro::Testing
