/*
 * Checks the conversion between numbers and text in both directions. Writing is compared with
 * fixed texts and with std::to_chars, reading with a table of accepted and refused spellings, and
 * a last test feeds the written text back to the reader. The random values are raw bit patterns
 * from fixed seeds, so each run tries the same ones, very small and very large numbers included.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "engine/NumberText.h"

namespace {

// The native library's to_chars is the reference for the shortest text; ours must agree with
// it on every value, so that the texts are the same where to_chars does not exist.
template <class T>
std::string Reference(T v) {
    // The longest shortest text of a double has 24 characters, such as -2.2250738585072014e-308.
    // to_chars writes no terminator, so r.ptr marks the end.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

TEST(NumberText, ShortestTextOfChosenValues) {
    struct Case {
        float value;
        const char* text;
    };
    // The shorter notation wins, and plain digits win a tie: 1e10f is "1e+10" and not eleven
    // digits, while "0.001" is as long as "1e-03" and stays.
    const Case cases[] = {
        {45.0f, "45"},
        {30.5f, "30.5"},
        {0.1f, "0.1"},
        {100.0f, "100"},
        {1e20f, "1e+20"},
        {1e-7f, "1e-07"},
        {123456.0f, "123456"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {-2.25f, "-2.25"},
        {3.4028235e38f, "3.4028235e+38"},
        {1e-45f, "1e-45"},
        {0.001f, "0.001"},
        {1e10f, "1e+10"},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::ShortestText(c.value), c.text) << c.text;
    EXPECT_EQ(engine::ShortestText(std::numeric_limits<float>::infinity()), "inf");
    EXPECT_EQ(engine::ShortestText(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(engine::ShortestText(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(engine::ShortestText(0.1 + 0.2), "0.30000000000000004");
}

TEST(NumberText, ShortestTextAgreesWithToCharsOnRandomBits) {
    std::mt19937_64 gen(7);
    for (int i = 0; i < 20000; ++i) {
        float f = std::bit_cast<float>(static_cast<uint32_t>(gen()));
        double d = std::bit_cast<double>(gen());
        if (!std::isnan(f)) {
            ASSERT_EQ(engine::ShortestText(f), Reference(f)) << Reference(f);
        }
        if (!std::isnan(d)) {
            ASSERT_EQ(engine::ShortestText(d), Reference(d)) << Reference(d);
        }
        // Values people write: a few decimals in a game-sized range.
        float g = static_cast<float>(static_cast<int>(gen() % 200000) - 100000) / 100.0f;
        // g lies between -1000 and 999.99. The remainder becomes an int before 100000 is taken
        // off, since unsigned arithmetic would wrap below zero.
        ASSERT_EQ(engine::ShortestText(g), Reference(g));
    }
}

TEST(NumberText, ParsesOnlyWholePlainNumbers) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // An empty value means refused. A plus sign is taken in the exponent but not in front, and
    // 1e400 is refused rather than read as infinity.
    const Case cases[] = {
        {"45", 45},    {"-2.5", -2.5}, {".5", 0.5}, {"5.", 5},     {"1e3", 1000}, {"1E-2", 0.01},
        {"0", 0},      {"1e+2", 100},  {"", {}},    {"+1", {}},    {" 1", {}},    {"1 ", {}},
        {"1e", {}},    {"e5", {}},     {".", {}},   {"-", {}},     {"0x10", {}},  {"1,5", {}},
        {"12abc", {}}, {"1e400", {}},  {"--1", {}}, {"1.2.3", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::ParseDouble(c.text), c.value) << '"' << c.text << '"';
    EXPECT_TRUE(std::isinf(*engine::ParseDouble("-Infinity")));
    EXPECT_TRUE(std::isnan(*engine::ParseDouble("NaN")));
    // Beyond a float's range, though a double holds it.
    EXPECT_FALSE(engine::ParseFloat("1e39"));
    EXPECT_EQ(engine::ParseFloat("30.5"), 30.5f);
}

TEST(NumberText, ShortestTextReadsBack) {
    std::mt19937_64 gen(11);
    for (int i = 0; i < 5000; ++i) {
        double d = std::bit_cast<double>(gen());
        // A NaN is not equal even to itself, so it could not pass the comparison below.
        if (std::isnan(d) || std::isinf(d)) continue;
        ASSERT_EQ(engine::ParseDouble(engine::ShortestText(d)), d);
    }
}

}  // namespace
