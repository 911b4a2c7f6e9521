/*
 * Turns text into a Base64 envelope under a passphrase, and back. Encrypt draws a salt and an
 * initialisation vector, derives the key from passphrase and salt, pads the text and encrypts it
 * in place behind the two random values. Decrypt walks the same layout in reverse, checking
 * Base64, length and padding in that order, then passes the text through SanitizeUtf8. The two
 * must agree on layout, iteration count and padding, since none of these is recorded in the
 * envelope.
 */
#include "data/Security.h"

#include <cstring>
#include <vector>

#include "engine/crypto/Base64.h"
#include "engine/crypto/Pbkdf2.h"
#include "engine/crypto/Rijndael256.h"
#include "engine/crypto/SecureRandom.h"

namespace Kelvarro {

namespace crypto = engine::crypto;

namespace {

constexpr size_t kBytes = Security::Keysize / 8;  // 32
constexpr size_t kBlock = crypto::Rijndael256::BlockSize;
// One width serves key, salt, vector and block: kBytes gives the offsets in the envelope, while
// Decrypt reads the vector as kBlock bytes. A Keysize that differs stops the build here.
static_assert(kBytes == crypto::Rijndael256::KeySize && kBytes == kBlock);

// Key material lives in these and is wiped when they go.
struct Key {
    std::array<uint8_t, kBytes> bytes{};
    ~Key() { crypto::SecureZero(bytes.data(), bytes.size()); }
};

// Holds the envelope, which contains readable text before CbcEncrypt and after CbcDecrypt, and
// wipes it on every return path. The wipe reaches only the current buffer, so don't let the vector
// grow once text is in it: the old buffer would be freed with its contents.
struct WipedBytes {
    std::vector<uint8_t> bytes;
    ~WipedBytes() { crypto::SecureZero(bytes.data(), bytes.size()); }
};

// The same passphrase, salt and iteration count must give the same key in both directions, so
// changing DerivationIterations makes existing saves undecryptable.
bool DeriveKey(std::string_view passPhrase, std::span<const uint8_t> salt, Key& key) {
    return crypto::Pbkdf2HmacSha1(passPhrase, salt, Security::DerivationIterations, key.bytes);
}

}  // namespace

const char* ToString(SecurityError error) {
    switch (error) {
        case SecurityError::None:
            return "none";
        case SecurityError::RandomUnavailable:
            return "secure random generator unavailable";
        case SecurityError::KeyDerivationFailed:
            return "key derivation failed";
        case SecurityError::InvalidBase64:
            return "not Base64";
        case SecurityError::TooShort:
            return "too short for salt and initialisation vector";
        case SecurityError::BadCipherTextLength:
            return "cipher text not whole blocks";
        case SecurityError::BadPadding:
            return "bad padding (wrong passphrase or damaged data)";
    }
    return "unknown";
}

std::optional<std::array<uint8_t, Security::Keysize / 8>>
Security::Generate256BitsOfRandomEntropy() {
    std::array<uint8_t, kBytes> bytes{};
    if (!crypto::SecureRandomBytes(bytes)) return std::nullopt;
    return bytes;
}

SecurityResult Security::Encrypt(std::string_view plainText, std::string_view passPhrase) {
    // Salt first, then the initialisation vector: two separate draws.
    const auto salt = Generate256BitsOfRandomEntropy();
    if (!salt) return {{}, SecurityError::RandomUnavailable};
    const auto iv = Generate256BitsOfRandomEntropy();
    if (!iv) return {{}, SecurityError::RandomUnavailable};

    Key key;
    if (!DeriveKey(passPhrase, *salt, key)) return {{}, SecurityError::KeyDerivationFailed};

    // PKCS #7 always adds 1 to 32 bytes.
    const size_t pad = kBlock - plainText.size() % kBlock;
    // salt | iv | plain text | padding, laid out once in a buffer of the final size.
    WipedBytes envelope;
    // Filling the whole buffer with the pad value writes the padding in advance; the copies below
    // overwrite all but the last `pad` bytes. A text of 5 bytes gets 27 more, 96 in total; one of
    // 32 bytes gets a full extra block, 128 in total.
    envelope.bytes.assign(2 * kBytes + plainText.size() + pad, static_cast<uint8_t>(pad));
    uint8_t* out = envelope.bytes.data();
    std::memcpy(out, salt->data(), kBytes);
    std::memcpy(out + kBytes, iv->data(), kBytes);
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!plainText.empty()) std::memcpy(out + 2 * kBytes, plainText.data(), plainText.size());

    crypto::Rijndael256 cipher(key.bytes);
    // The first 64 bytes stay unencrypted because Decrypt needs the salt to derive the key and the
    // vector to start the chain.
    cipher.CbcEncrypt(*iv, std::span(envelope.bytes).subspan(2 * kBytes));
    return {crypto::Base64Encode(envelope.bytes), SecurityError::None};
}

SecurityResult Security::Decrypt(std::string_view cipherText, std::string_view passPhrase) {
    auto decoded = crypto::Base64Decode(cipherText);
    if (!decoded) return {{}, SecurityError::InvalidBase64};
    WipedBytes envelope{std::move(*decoded)};
    std::vector<uint8_t>& bytes = envelope.bytes;
    // Must come before the subtraction below, which is unsigned and would wrap around for a
    // shorter envelope.
    if (bytes.size() < 2 * kBytes) return {{}, SecurityError::TooShort};
    const size_t bodySize = bytes.size() - 2 * kBytes;
    // Padding makes even an empty text one block long, so an empty body cannot come from Encrypt.
    // Refusing it also makes body.back() below valid.
    if (bodySize == 0 || bodySize % kBlock != 0) return {{}, SecurityError::BadCipherTextLength};

    Key key;
    if (!DeriveKey(passPhrase, std::span(bytes.data(), kBytes), key))
        return {{}, SecurityError::KeyDerivationFailed};
    crypto::Rijndael256 cipher(key.bytes);
    const std::span<uint8_t> body(bytes.data() + 2 * kBytes, bodySize);
    cipher.CbcDecrypt(std::span<const uint8_t, kBlock>(bytes.data() + kBytes, kBlock), body);

    // The last byte says how many bytes to drop. Its upper limit of one block, never more than the
    // body, keeps `bodySize - pad` from wrapping. In a body of 32 with pad 27, bytes 5 to 31 must
    // all be 27 and the first 5 are the text.
    const uint8_t pad = body.back();
    if (pad < 1 || pad > kBlock) return {{}, SecurityError::BadPadding};
    for (size_t i = bodySize - pad; i < bodySize; ++i)
        if (body[i] != pad) return {{}, SecurityError::BadPadding};
    // This view points into the envelope; SanitizeUtf8 builds its own string from it before the
    // envelope is wiped on return.
    const std::string_view plain(reinterpret_cast<const char*>(body.data()), bodySize - pad);
    return {SanitizeUtf8(plain), SecurityError::None};
}

std::string SanitizeUtf8(std::string_view bytes) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // Length and the allowed range of the second byte, by lead byte (well-formed UTF-8).
        size_t length = 0;
        // The narrowed second-byte ranges keep out overlong forms (after E0 and F0), surrogates
        // (after ED) and values above U+10FFFF (after F4).
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead == 0xE0)
            length = 3, low = 0xA0;
        else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
            length = 3;
        else if (lead == 0xED)
            length = 3, high = 0x9F;
        else if (lead == 0xF0)
            length = 4, low = 0x90;
        else if (lead >= 0xF1 && lead <= 0xF3)
            length = 4;
        else if (lead == 0xF4)
            length = 4, high = 0x8F;
        // A stray continuation byte, or a lead no well-formed sequence has (C0, C1, F5 to FF), is
        // replaced on its own.
        if (length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        // Counts the bytes that fit so far and stops before the first that does not, which is then
        // read as a new lead. E2 82 41 gives one U+FFFD and keeps the 'A'; ED A0 80 gives three,
        // since A0 is already refused as second byte.
        size_t matched = 1;
        while (matched < length && i + matched < n) {
            const unsigned char c = p[i + matched];
            const bool ok = matched == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
            if (!ok) break;
            ++matched;
        }
        if (matched == length)
            out.append(bytes.substr(i, length));
        else
            out += kReplacement;
        i += matched;
    }
    return out;
}

}  // namespace Kelvarro
