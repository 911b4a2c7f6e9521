#include "engine/crypto/SecureRandom.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <limits>

namespace engine::crypto {

bool SecureRandomBytes(std::span<uint8_t> out) {
    if (out.empty()) return true;
    if (out.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
    return RAND_bytes(out.data(), static_cast<int>(out.size())) == 1;
}

void SecureZero(void* data, size_t size) {
    if (data && size) OPENSSL_cleanse(data, size);
}

}  // namespace engine::crypto
