#pragma once
// PBKDF2 (RFC 8018) with HMAC-SHA1 as the pseudo-random function.
#include <cstdint>
#include <span>
#include <string_view>

namespace engine::crypto {

// Fills `key` with the first key.size() bytes of the derivation of `password` (taken as its
// bytes, UTF-8 for text) and `salt`. False when the library refuses (never for sane input).
bool Pbkdf2HmacSha1(std::string_view password, std::span<const uint8_t> salt, int iterations,
                    std::span<uint8_t> key);

}  // namespace engine::crypto
