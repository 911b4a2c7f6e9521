/*
 * Derives the key through one of two implementations chosen at compile time: with
 * KELVARRO_NO_OPENSSL the arguments go unchanged to the portable one, otherwise to OpenSSL.
 */
#include "engine/crypto/Pbkdf2.h"

#ifdef KELVARRO_NO_OPENSSL
#include "engine/crypto/Sha1.h"
#else
#include <openssl/evp.h>
#endif

#include <limits>

namespace engine::crypto {

#ifdef KELVARRO_NO_OPENSSL
bool Pbkdf2HmacSha1(std::string_view password, std::span<const uint8_t> salt, int iterations,
                    std::span<uint8_t> key) {
    return Pbkdf2HmacSha1Portable(password, salt, iterations, key);
}
#else

bool Pbkdf2HmacSha1(std::string_view password, std::span<const uint8_t> salt, int iterations,
                    std::span<uint8_t> key) {
    constexpr size_t limit = static_cast<size_t>(std::numeric_limits<int>::max());
    // OpenSSL takes the lengths as int, so a larger size would be altered by the casts below. A
    // refusal here leaves `key` untouched.
    if (iterations < 1 || password.size() > limit || salt.size() > limit || key.size() > limit)
        return false;
    // OpenSSL wants a non-null pointer even for an empty password or salt.
    static const char emptyText = 0;
    static const unsigned char emptySalt = 0;
    const char* pass = password.empty() ? &emptyText : password.data();
    const unsigned char* saltBytes = salt.empty() ? &emptySalt : salt.data();
    // OpenSSL returns 1 on success, which the comparison turns into the bool result.
    return PKCS5_PBKDF2_HMAC_SHA1(pass, static_cast<int>(password.size()), saltBytes,
                                  static_cast<int>(salt.size()), iterations,
                                  static_cast<int>(key.size()), key.data()) == 1;
}
#endif

}  // namespace engine::crypto
