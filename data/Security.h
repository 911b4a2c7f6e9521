#pragma once
// The save file's envelope: a text encrypted under a passphrase into one self-contained
// Base64 line (salt | initialisation vector | cipher text), and back. Stateless; every call
// draws its own random values and builds its own cipher.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvarro {

enum class SecurityError {
    None,
    RandomUnavailable,    // the secure generator delivered nothing
    KeyDerivationFailed,  // the key derivation refused its input
    InvalidBase64,        // the text is not one Base64 string
    TooShort,             // fewer than 64 bytes: salt or initialisation vector incomplete
    BadCipherTextLength,  // no cipher text, or not whole 32-byte blocks
    BadPadding,           // what a wrong passphrase or damaged data produce
};

// The outcome of one call: the text when `error` is None, nothing otherwise.
struct SecurityResult {
    std::string text;
    SecurityError error = SecurityError::None;

    bool Ok() const { return error == SecurityError::None; }
    explicit operator bool() const { return Ok(); }
};

const char* ToString(SecurityError error);

class Security {
  public:
    static constexpr int Keysize = 256;  // bits of key, salt and initialisation vector
    static constexpr int DerivationIterations = 1000;

    // The plain text's bytes are taken as UTF-8.
    static SecurityResult Encrypt(std::string_view plainText, std::string_view passPhrase);
    // Byte sequences inside that are not UTF-8 come back as U+FFFD, not as an error.
    static SecurityResult Decrypt(std::string_view cipherText, std::string_view passPhrase);
    // 32 bytes from the secure generator; none when it fails.
    static std::optional<std::array<uint8_t, Keysize / 8>> Generate256BitsOfRandomEntropy();
};

// Replaces every ill-formed UTF-8 sequence by U+FFFD, one per maximal ill-formed subpart.
std::string SanitizeUtf8(std::string_view bytes);

}  // namespace Kelvarro
