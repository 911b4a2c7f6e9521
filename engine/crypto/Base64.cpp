/*
 * Encodes three bytes into four characters by way of a 24-bit word, and decodes by the reverse
 * route. Decoding first strips white space, checks the length, counts the padding and checks the
 * characters; conversion comes last because Value answers 63 for characters it does not know.
 */
#include "engine/crypto/Base64.h"

namespace engine::crypto {

namespace {
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool IsAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    return c == '+' ? 62 : 63;  // callers check the alphabet first
}
}  // namespace

std::string Base64Encode(std::span<const uint8_t> bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes need 4 * (6 / 3) = 8 characters.
    out.reserve(4 * ((bytes.size() + 2) / 3));
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t v = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
        for (int s = 18; s >= 0; s -= 6) out.push_back(Alphabet[(v >> s) & 63]);
    }
    size_t rest = bytes.size() - i;
    if (rest) {
        // The missing bytes count as zero bits. The single byte 77 gives the indices 19 and 16,
        // hence "TQ==".
        uint32_t v = uint32_t{bytes[i]} << 16 | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0);
        out.push_back(Alphabet[(v >> 18) & 63]);
        out.push_back(Alphabet[(v >> 12) & 63]);
        out.push_back(rest == 2 ? Alphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text) {
    std::string compact;
    compact.reserve(text.size());
    for (char c : text)
        if (!IsSpace(c)) compact.push_back(c);
    if (compact.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    if (!compact.empty() && compact.back() == '=') ++padding;
    if (compact.size() >= 2 && compact[compact.size() - 2] == '=') ++padding;
    // A misplaced "=" fails here: "AB=C" counts one padding character, so the first three are
    // checked and the third is refused.
    for (size_t i = 0; i < compact.size() - padding; ++i)
        if (!IsAlphabet(compact[i])) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(compact.size() / 4 * 3);
    for (size_t i = 0; i < compact.size(); i += 4) {
        uint32_t v = 0;
        for (size_t j = 0; j < 4; ++j)
            v = v << 6 |
                (compact[i + j] == '=' ? 0u : static_cast<uint32_t>(Value(compact[i + j])));
        out.push_back(static_cast<uint8_t>(v >> 16));
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    }
    // Each "=" was decoded as six zero bits, so "TQ==" produced 77, 0, 0 and loses the last two.
    out.resize(out.size() - padding);
    return out;
}

}  // namespace engine::crypto
