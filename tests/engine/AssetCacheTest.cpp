// The one way the game reads its authored data files: read whole within a limit, checked whole,
// kept by path, and refused in one line that names the file and what is wrong with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/AssetCache.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using Kelvarro::Testing::TempDataDir;

// Checks a small cache of number lists by writing files to a temporary folder and asking the cache
// for their value or their refusal. Numbers() supplies the cache together with the function that
// turns a file into a list or refuses it. A cache keeps its first answer for a path, refusals
// included, so a test that rewrites a file needs a new cache to see the change.
void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A file of numbers: {"numbers": [..]}, each from 0 to 9.
engine::AssetCache<std::vector<int>> Numbers() {
    // The name opens every refusal line, and 1 << 20 bytes is the 1 MiB limit that the too-large
    // message quotes.
    return {"numbers", 1 << 20, [](const engine::AssetFile& file) {
                const nlohmann::json doc = file.Json();
                if (!doc.contains("numbers")) file.Refuse("needs a list 'numbers'");
                std::vector<int> out;
                for (const nlohmann::json& n : doc.at("numbers")) {
                    out.push_back(n.get<int>());  // a text here throws: still a refusal
                    // The number is already in the list, so the size is its position counted from
                    // one: in [1,12] the 12 is reported as "number 2".
                    if (out.back() < 0 || out.back() > 9)
                        file.Refuse("number " + std::to_string(out.size()), "must be 0 to 9");
                }
                return out;
            }};
}

TEST(AssetCache, EachRefusalIsOneLineNamingTheFile) {
    TempDataDir dir;
    const std::string path = (dir.Path() / "numbers.json").string();
    // An empty text stands for no file at all, and the row of spaces is one byte over the limit.
    const std::pair<std::string, std::string> table[] = {
        {"", "numbers: cannot open " + path + " (no such file)"},
        {std::string((1 << 20) + 1, ' '), "numbers: cannot open " + path + " (larger than 1 MiB)"},
        {"{", "numbers: " + path + ": is not JSON"},
        {"{}", "numbers: " + path + ": needs a list 'numbers'"},
        {R"({"numbers":[1,12]})", "numbers: " + path + ": number 2: must be 0 to 9"},
        {R"({"numbers":["one"]})", "numbers: " + path + ": [json.exception.type_error.302]"},
    };
    for (const auto& [text, line] : table) {
        // Each row reuses the same path, so the previous row's file has to go before a row that
        // expects none.
        fs::remove(path);
        if (!text.empty()) Write(path, text);
        auto numbers = Numbers();
        const auto refusal = numbers.Refusal(path);
        ASSERT_TRUE(refusal) << text;
        // Only the start is compared, because the JSON library's own message continues after its
        // error code.
        EXPECT_EQ(refusal->substr(0, line.size()), line);
        EXPECT_EQ(refusal->find('\n'), std::string::npos);
        try {
            numbers.Get(path);
            ADD_FAILURE() << "Get returned a refused asset";
        } catch (const engine::AssetRefused& refused) {
            EXPECT_EQ(refused.what(), *refusal) << "the same line every time";
        }
    }
}

TEST(AssetCache, AFileIsReadAndCheckedOnceAndKeptByPath) {
    TempDataDir dir;
    const std::string good = (dir.Path() / "good.json").string();
    const std::string bad = (dir.Path() / "bad.json").string();
    Write(good, R"({"numbers":[3,4]})");
    Write(bad, R"({"numbers":[10]})");
    auto numbers = Numbers();
    EXPECT_EQ(numbers.Get(good), (std::vector<int>{3, 4}));
    const auto refusal = numbers.Refusal(bad);
    // Both files change after their first read: the good one to another valid list, the bad one to
    // a list that would now pass. The old cache must still give [3,4] and the old refusal.
    Write(good, R"({"numbers":[5]})");
    Write(bad, R"({"numbers":[1]})");
    EXPECT_EQ(numbers.Get(good), (std::vector<int>{3, 4}));
    EXPECT_EQ(numbers.Refusal(bad), refusal);
    EXPECT_EQ(Numbers().Get(bad), (std::vector<int>{1})) << "another cache reads anew";
}

}  // namespace
