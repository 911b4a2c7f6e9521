// Coins and skins: what a level pays, buying with exactly the price, one coin short and an owned
// skin, selecting, the events each announces, and the catalogue the shop reads.
#include <gtest/gtest.h>

#include <any>
#include <limits>
#include <string>
#include <vector>

#include "core/EventManager.h"
#include "data/Profile.h"
#include "data/SkinCatalogue.h"
#include "data/Wallet.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

// Runs purchases and selections against the one shared Profile, with its data in a temporary
// folder, and checks both the returned result and the events that follow. Each Heard turns an
// event into "kind:payload" text, with nothing after the colon when there is no payload, and
// appends it to one shared log, so a single comparison covers which events came and in what order.
// Events arrive only as frames pass, so a test must step the world before it reads the log. The
// tests of level pay, short counts and the catalogue need no fixture and work through tables or
// the shipped file.
struct Heard {
    std::vector<std::string>* log;
    std::string kind;
    void OnEvent(const std::any& data) {
        log->push_back(kind + ":" + (data.has_value() ? std::any_cast<std::string>(data) : ""));
    }
};

class WalletTest : public ::testing::Test {
  protected:
    // The subscriptions hold the addresses of the fixture's own Heard members. Clearing the log
    // comes last, so whatever the first frames deliver is not counted against a test.
    void SetUp() override {
        profile = Profile::Instance();
        ASSERT_TRUE(profile);
        EventManager* bus = EventManager::Instance();
        bus->Subscribe(EventType::BuyCharacter, EventListener::Bind<&Heard::OnEvent>(&bought));
        bus->Subscribe(EventType::CharacterSkinChanged,
                       EventListener::Bind<&Heard::OnEvent>(&changed));
        bus->Subscribe(EventType::CoinAmountChanged, EventListener::Bind<&Heard::OnEvent>(&coins));
        world.Frame(3);  // the first start's save and events are out of the way
        log.clear();
    }
    void Deliver() { world.Frame(6); }  // the bus hands out one event a frame

    // Members are built in this order and destroyed in reverse, so the data folder exists before
    // the world starts and is still there while it shuts down.
    TempDataDir dir;
    TestWorld world;
    Profile* profile = nullptr;
    std::vector<std::string> log;
    Heard bought{&log, "bought"}, changed{&log, "changed"}, coins{&log, "coins"};
    // Made by hand rather than taken from the catalogue, so the sums below don't move when shop
    // prices do.
    SkinRecord ranger{"Ranger", 100, {}};
};

TEST(WalletCoins, ALevelPaysTwentyAndTwoMoreALevelUpToAHundred) {
    // The pay is 20 + 2 * (level - 1): level 10 gives 20 + 18 = 38, and level 41 reaches 100
    // exactly. Level 42 would give 102 and is held at 100. Levels below 1 pay as level 1, and the
    // largest int must reach the cap without the doubling overflowing.
    const std::pair<int32_t, int32_t> table[] = {
        {1, 20},  {2, 22},   {10, 38},
        {40, 98}, {41, 100}, {42, 100},
        {0, 20},  {-3, 20},  {std::numeric_limits<int32_t>::max(), 100}};
    for (auto [level, coins] : table)
        EXPECT_EQ(Wallet::DefaultCoinsForLevel(level), coins) << "level " << level;
}

TEST_F(WalletTest, AddingCoinsNeverWrapsAroundNorGoesBelowNothingAndSaysWhatItAdded) {
    profile->SetCoinAmount(std::numeric_limits<int32_t>::max() - 5);
    // Only 5 coins fit under the largest int, so 5 is what the call reports, not the 100 asked
    // for.
    EXPECT_EQ(Wallet::AddCoins(*profile, 100), 5);
    EXPECT_EQ(profile->CoinAmount(), std::numeric_limits<int32_t>::max());
    // The smallest int has no positive counterpart, so negating it would overflow. The balance is
    // the limit here: all of it goes, and the result is minus that amount.
    EXPECT_EQ(Wallet::AddCoins(*profile, std::numeric_limits<int32_t>::min()),
              -std::numeric_limits<int32_t>::max());
    EXPECT_EQ(profile->CoinAmount(), 0);
    EXPECT_EQ(Wallet::AddCoins(*profile, 20), 20);
}

// Short enough for the coin counter's box, and never more than there is.
TEST(WalletShortCount, AbbreviatesFromTenThousandAndCutsRatherThanRounds) {
    // One decimal is shown below a hundred units and none from there on. Rounding would turn 99999
    // into 100.0K and 999999 into 1000K; cutting gives 99.9K and 999K.
    const std::pair<int32_t, const char*> table[] = {{0, "0"},
                                                     {9999, "9999"},
                                                     {10000, "10.0K"},
                                                     {12345, "12.3K"},
                                                     {99999, "99.9K"},
                                                     {100000, "100K"},
                                                     {999999, "999K"},
                                                     {1000000, "1.0M"},
                                                     {1250000, "1.2M"},
                                                     {99999999, "99.9M"},
                                                     {999999999, "999M"},
                                                     {1000000000, "1.0B"},
                                                     {std::numeric_limits<int32_t>::max(), "2.1B"}};
    for (auto [count, shown] : table) EXPECT_EQ(Wallet::ShortCount(count), shown) << count;
}

TEST_F(WalletTest, ExactlyThePriceBuysTheSkinWearsItAndLeavesNoCoins) {
    profile->SetCoinAmount(100);
    // Setting the coins announces a change too. These frames deliver it before the log is cleared,
    // so that only the purchase's own events are compared.
    world.Frame(2);
    log.clear();
    EXPECT_EQ(Wallet::BuySkin(*profile, ranger), Wallet::Result::Bought);
    EXPECT_EQ(profile->CoinAmount(), 0);
    EXPECT_EQ(profile->CurrentSkin(), "Ranger");
    EXPECT_EQ(profile->Skins()->back(), "Ranger");
    EXPECT_TRUE(profile->SaveDue());
    Deliver();
    // The coin event carries no amount and comes before the purchase. Wearing the new skin this
    // way sends no "changed" event.
    EXPECT_EQ(log, (std::vector<std::string>{"coins:", "bought:Ranger"}));
}

TEST_F(WalletTest, OneCoinShortBuysNothingAndAnOwnedSkinIsNotChargedAgain) {
    profile->SetCoinAmount(99);
    world.Frame(2);
    log.clear();
    EXPECT_EQ(Wallet::BuySkin(*profile, ranger), Wallet::Result::TooDear);
    EXPECT_EQ(profile->CoinAmount(), 99);
    EXPECT_FALSE(Wallet::Owns(*profile, "Ranger"));
    EXPECT_EQ(profile->CurrentSkin(), "Boy");

    // Girl is owned from the start, so even a price of 0 must not count as a purchase.
    const SkinRecord girl{"Girl", 0, {}};
    EXPECT_EQ(Wallet::BuySkin(*profile, girl), Wallet::Result::AlreadyOwned);
    EXPECT_EQ(profile->CurrentSkin(), "Boy");  // buying is not selecting
    profile->SetCoinAmount(500);
    world.Frame(2);
    ASSERT_EQ(Wallet::BuySkin(*profile, ranger), Wallet::Result::Bought);
    EXPECT_EQ(Wallet::BuySkin(*profile, ranger), Wallet::Result::AlreadyOwned);
    EXPECT_EQ(profile->CoinAmount(), 400);
    // The three starting skins and one Ranger: the repeated purchase added no second entry.
    EXPECT_EQ(profile->Skins()->size(), 4u);
    Deliver();
    // The first "coins:" is from setting 500, the second from paying 100. The refused purchases
    // left no trace in the log.
    EXPECT_EQ(log, (std::vector<std::string>{"coins:", "coins:", "bought:Ranger"}));
}

TEST_F(WalletTest, SelectingTakesOnlyAnOwnedSkinAndAnnouncesIt) {
    EXPECT_EQ(Wallet::SelectSkin(*profile, "Ranger"), Wallet::Result::NotOwned);
    EXPECT_EQ(Wallet::SelectSkin(*profile, "Girl"), Wallet::Result::Selected);
    EXPECT_EQ(profile->CurrentSkin(), "Girl");
    Deliver();
    // The refused Ranger selection announced nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"changed:Girl"}));
}

TEST(SkinCatalogueFile, TheShippedCatalogueHasTheStartersAndFiveSkinsToBuy) {
    ASSERT_FALSE(SkinCatalogue::Check(SkinCatalogue::Path()));
    const SkinCatalogue& catalogue = SkinCatalogue::Shared();
    int forSale = 0, cheapest = std::numeric_limits<int>::max(), dearest = 0;
    for (const SkinRecord& skin : catalogue.Skins()) {
        // Free skins would make the cheapest price 0. If nothing were for sale, cheapest would
        // keep its starting maximum and fail the bound below.
        if (skin.price == 0) continue;
        ++forSale;
        cheapest = std::min<int>(cheapest, skin.price);
        dearest = std::max<int>(dearest, skin.price);
    }
    EXPECT_GE(forSale, 5);
    EXPECT_LE(cheapest, 150);
    EXPECT_GE(dearest, 1500);
    EXPECT_EQ(catalogue.Default().name, "Boy");
    // A selection that names nothing wears the default look.
    EXPECT_EQ(catalogue.LookOf("").body, catalogue.Find("Boy")->look.body);
    EXPECT_EQ(catalogue.LookOf("Gone").body, catalogue.Find("Boy")->look.body);
}

TEST(SkinCatalogueFile, ACatalogueThatCannotWorkIsRefusedWithItsReason) {
    // Left without its brackets so that a row can append one more skin. The starters are complete,
    // which leaves the appended entry as the only thing to refuse.
    const std::string starters =
        R"({"name":"Humanoid","price":0},{"name":"Boy","price":0},{"name":"Girl","price":0})";
    const std::pair<std::string, std::string> table[] = {
        {"not json", "is not valid JSON"},
        {R"({"skins":{}})", "list 'skins'"},
        {R"({"skins":[)" + starters + "]}", ""},
        {R"({"skins":[{"name":"Boy","price":0}]})", "starting skin 'Humanoid'"},
        {R"({"skins":[)" + starters + R"(,{"name":"X","price":-1}]})", "'price'"},
        {R"({"skins":[)" + starters + R"(,{"name":"X Y","price":5}]})", "letters and digits"},
        {R"({"skins":[)" + starters + R"(,{"name":"Boy","price":5}]})", "named twice"},
        {R"({"skins":[)" + starters + R"(,{"name":"X","price":5,"look":{"body":[2,0,0]}}]})",
         "'body'"},
        {R"({"skins":[)" + starters + R"(,{"name":"X","price":5,"look":{"hat":"cone"}}]})",
         "unknown hat"},
        {R"({"default":"Nobody","skins":[)" + starters + "]}", "'default'"},
    };
    for (const auto& [text, reason] : table) {
        std::string error;
        const auto parsed = SkinCatalogue::Parse(text, "skins.json", &error);
        // An empty reason marks the row that must parse; the others need only contain their
        // fragment, so the wording around it is free to change.
        if (reason.empty()) {
            EXPECT_TRUE(parsed) << text << ": " << error;
        } else {
            EXPECT_FALSE(parsed) << text;
            EXPECT_NE(error.find(reason), std::string::npos) << text << ": " << error;
        }
    }
}

}  // namespace
}  // namespace Kelvarro::Testing
