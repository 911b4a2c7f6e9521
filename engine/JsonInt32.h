#pragma once
// A JSON value read as a 32-bit integer, for the game's small files of records and options.
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

namespace engine {

// Only a JSON integer that fits 32 bits. Fractions (even 3.0), numbers out of range, texts,
// booleans and null give no value.
inline std::optional<int32_t> JsonToInt32(const nlohmann::json& value) {
    if (!value.is_number_integer()) return std::nullopt;
    if (value.is_number_unsigned()) {
        const auto v = value.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
        return static_cast<int32_t>(v);
    }
    const auto v = value.get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(v);
}

}  // namespace engine
