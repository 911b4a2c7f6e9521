#include "engine/crypto/SecureRandom.h"

#ifdef KELVARRO_NO_OPENSSL
#include <unistd.h>

#include <cstring>
#else
#include <openssl/crypto.h>
#include <openssl/rand.h>
#endif

#include <algorithm>
#include <limits>

namespace engine::crypto {

#ifdef KELVARRO_NO_OPENSSL
// The browser's crypto.getRandomValues, through the C library.
bool SecureRandomBytes(std::span<uint8_t> out) {
    constexpr size_t most = 256;  // getentropy's limit per call
    for (size_t at = 0; at < out.size(); at += most)
        if (getentropy(out.data() + at, std::min(most, out.size() - at)) != 0) return false;
    return true;
}

void SecureZero(void* data, size_t size) {
    // Writes through a volatile pointer are not optimised away.
    volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
    for (size_t i = 0; p && i < size; ++i) p[i] = 0;
}
#else

bool SecureRandomBytes(std::span<uint8_t> out) {
    if (out.empty()) return true;
    if (out.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
    return RAND_bytes(out.data(), static_cast<int>(out.size())) == 1;
}

void SecureZero(void* data, size_t size) {
    if (data && size) OPENSSL_cleanse(data, size);
}

#endif

}  // namespace engine::crypto
