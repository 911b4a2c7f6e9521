#pragma once
// Standard Base64 (A-Z a-z 0-9 + /, "=" padding) on one line.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::crypto {

std::string Base64Encode(std::span<const uint8_t> bytes);

// White space anywhere in the text is skipped. Anything else outside the alphabet, a length
// that is not a whole number of four-character groups, or "=" other than as the last one or
// two characters gives no value.
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);

}  // namespace engine::crypto
