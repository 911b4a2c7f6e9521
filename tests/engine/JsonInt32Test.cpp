// What the save file's record and the option store accept as a 32-bit integer.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/JsonInt32.h"

TEST(JsonInt32, OnlyIntegersThatFit) {
    // Both limits are tried from each side: 2147483647 passes, 2147483648 does not.
    // 18446744073709551615 is the largest unsigned 64-bit value and would turn into -1 if merely
    // narrowed. "3.0" and "1e2" are whole in value, but the parser reads them as floating point.
    const struct Case {
        const char* json;
        std::optional<int32_t> value;
    } cases[] = {
        {"0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"3.0", std::nullopt},
        {"1e2", std::nullopt},
        {"\"1\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
        {"[1]", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::JsonToInt32(nlohmann::json::parse(c.json)), c.value) << c.json;
}
