#pragma once
// The platform's cryptographically secure random generator, and wiping of secrets.
#include <cstddef>
#include <cstdint>
#include <span>

namespace engine::crypto {

// Fills `out`; false when the generator cannot deliver (then `out` must not be used).
bool SecureRandomBytes(std::span<uint8_t> out);

// Overwrites key material so that it does not linger in freed memory.
void SecureZero(void* data, size_t size);

}  // namespace engine::crypto
