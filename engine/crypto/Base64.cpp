#include "engine/crypto/Base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <limits>

namespace engine::crypto {

namespace {
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool IsAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}
}  // namespace

std::string Base64Encode(std::span<const uint8_t> bytes) {
    std::string out;
    if (bytes.empty()) return out;
    // EVP_EncodeBlock takes an int length; the save file is far below that, but stay correct.
    constexpr size_t chunk = 3 * (1u << 20);  // a multiple of 3 keeps the groups aligned
    size_t offset = 0;
    while (offset < bytes.size()) {
        const size_t n = std::min(chunk, bytes.size() - offset);
        const size_t at = out.size();
        out.resize(at + 4 * ((n + 2) / 3) + 1);
        const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + at),
                                            bytes.data() + offset, static_cast<int>(n));
        out.resize(at + static_cast<size_t>(written));
        offset += n;
    }
    return out;
}

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text) {
    std::string compact;
    compact.reserve(text.size());
    for (char c : text)
        if (!IsSpace(c)) compact.push_back(c);
    if (compact.size() % 4 != 0) return std::nullopt;
    if (compact.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return std::nullopt;
    size_t padding = 0;
    if (!compact.empty() && compact.back() == '=') ++padding;
    if (compact.size() >= 2 && compact[compact.size() - 2] == '=') ++padding;
    for (size_t i = 0; i < compact.size() - padding; ++i)
        if (!IsAlphabet(compact[i])) return std::nullopt;
    std::vector<uint8_t> out(compact.size() / 4 * 3);
    if (compact.empty()) return out;
    const int n =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(compact.data()),
                        static_cast<int>(compact.size()));
    if (n < 0 || static_cast<size_t>(n) != out.size()) return std::nullopt;
    out.resize(out.size() - padding);
    return out;
}

}  // namespace engine::crypto
