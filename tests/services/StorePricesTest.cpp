// The store's price list (assets/store.json), checked with the other assets before the game
// starts: a list that cannot work is one line naming the file and what is wrong.
#include <gtest/gtest.h>

#include <fstream>

#include "services/StorePrices.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

// Pins the single entry of the shipped list, then writes faulty lists into a temporary folder and
// reads them back. Check answers with a message when it refuses a list, and for the table's cases
// Load must come back empty too. The last list repeats one product, a fault that shows only across
// entries.
TEST(StorePrices, TheGamesListLoadsAndAListThatCannotWorkIsRefusedByName) {
    const auto shipped = StorePrices::Load(KELVARRO_SOURCE_DIR "/assets/store.json");
    ASSERT_TRUE(shipped);
    ASSERT_EQ(shipped->size(), 1u);
    EXPECT_EQ((*shipped)[0].product, "no_ads");
    // Micros are millionths of the currency unit, so 1.99 is 1990000 and stays a whole number.
    EXPECT_EQ((*shipped)[0].priceMicros, 1990000);
    EXPECT_EQ((*shipped)[0].currency, "USD");

    TempDataDir dir;
    // A list is read once for its path: each case has a file of its own.
    int files = 0;
    const auto nextPath = [&] {
        return (dir.Path() / ("store" + std::to_string(++files) + ".json")).string();
    };
    std::string path = nextPath();
    EXPECT_EQ(StorePrices::Check(path), "store: cannot open " + path + " (no such file)");
    // The braces are left off so that the duplicate case below can wrap the same fields twice.
    const std::string good =
        R"("product":"no_ads","price":"$1.99","price_micros":1990000,"currency":"USD")";
    struct Case {
        const char* text;
        const char* says;
    };
    for (
        const Case& c : {
            // Text that does not parse and an empty array get the same wording. A bad product id
            // is reported by position, counted from 1, while later faults quote the id.
            Case{"{", "list of products"},
            Case{R"({"products":[]})", "list of products"},
            Case{
                R"({"products":[{"product":"No Ads","price":"$1","price_micros":1,"currency":"USD"}]})",
                "product 1: 'product'"},
            Case{R"({"products":[{"product":"a","price":"","price_micros":1,"currency":"USD"}]})",
                 "'a': 'price'"},
            Case{
                R"({"products":[{"product":"a","price":"$1","price_micros":-1,"currency":"USD"}]})",
                "'a': 'price_micros'"},
            Case{
                R"({"products":[{"product":"a","price":"$1","price_micros":1.5,"currency":"USD"}]})",
                "'a': 'price_micros'"},
            Case{R"({"products":[{"product":"a","price":"$1","price_micros":1,"currency":"usd"}]})",
                 "'a': 'currency'"},
            Case{
                R"({"products":[{"product":"a","price":"$1","price_micros":1,"currency":"USD","title":7}]})",
                "'a': 'title'"},
        }) {
        path = nextPath();
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // Check opens it.
        std::ofstream(path) << c.text;
        const auto refused = StorePrices::Check(path);
        ASSERT_TRUE(refused) << c.text;
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        EXPECT_EQ(refused->rfind("store: " + path + ": ", 0), 0u) << *refused;
        EXPECT_NE(refused->find(c.says), std::string::npos) << *refused;
        EXPECT_FALSE(StorePrices::Load(path)) << c.text;
    }
    path = nextPath();
    std::ofstream(path) << "{\"products\":[{" << good << "},{" << good << "}]}";
    EXPECT_NE(StorePrices::Check(path)->find("'no_ads' is sold twice"), std::string::npos);
}

}  // namespace
}  // namespace Kelvarro::Testing
