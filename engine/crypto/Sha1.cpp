/*
 * Derives keys from passwords with PBKDF2, built on HMAC, built on SHA-1. Sha1 streams bytes
 * through a 64-byte buffer into Compress, which folds each block into five state words; Final pads
 * the message and reads those words out. HmacSha1 keeps two hash states that have already taken in
 * the padded key, and copies them for each message. Pbkdf2HmacSha1Portable chains such messages
 * and writes the key in pieces of up to 20 bytes.
 */
#include "engine/crypto/Sha1.h"

#include <algorithm>
#include <cstring>

#include "engine/crypto/SecureRandom.h"

namespace engine::crypto {

namespace {
// n must be 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit value.
uint32_t Rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}
}  // namespace

Sha1::Sha1() : _h{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u, 0xc3d2e1f0u} {}

void Sha1::Compress(const uint8_t* p) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t{p[4 * i]} << 24 | uint32_t{p[4 * i + 1]} << 16 |
               uint32_t{p[4 * i + 2]} << 8 | uint32_t{p[4 * i + 3]};
    for (int i = 16; i < 80; ++i) w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = _h[0], b = _h[1], c = _h[2], d = _h[3], e = _h[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5a827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ed9eba1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8f1bbcdcu;
        } else {
            f = b ^ c ^ d;
            k = 0xca62c1d6u;
        }
        uint32_t t = Rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = t;
    }
    _h[0] += a;
    _h[1] += b;
    _h[2] += c;
    _h[3] += d;
    _h[4] += e;
}

void Sha1::Update(std::span<const uint8_t> data) {
    if (data.empty()) return;
    _length += data.size();
    size_t i = 0;
    // Fewer than 64 bytes stay buffered between calls. With 10 buffered, 100 more give take = 54
    // and one compression, and the other 46 are buffered below.
    if (_buffered) {
        size_t take = std::min(BlockSize - _buffered, data.size());
        std::memcpy(_buffer.data() + _buffered, data.data(), take);
        _buffered += take;
        i = take;
        if (_buffered < BlockSize) return;
        Compress(_buffer.data());
        _buffered = 0;
    }
    for (; i + BlockSize <= data.size(); i += BlockSize) Compress(data.data() + i);
    if (i < data.size()) {
        std::memcpy(_buffer.data(), data.data() + i, data.size() - i);
        _buffered = data.size() - i;
    }
}

Sha1::Digest Sha1::Final() {
    // Taken before the padding goes through Update, which adds to _length as well.
    uint64_t bits = _length * 8;
    uint8_t pad[BlockSize + 8] = {0x80};
    // The padding stops 8 bytes short of a block's end, where the length goes: 3 buffered bytes
    // take 53, and 3 + 53 + 8 = 64. From 56 on the length no longer fits, so 56 bytes take 64 and
    // fill two blocks, 128 in all.
    size_t padLength = (_buffered < 56 ? 56 : 120) - _buffered;
    for (int i = 0; i < 8; ++i) pad[padLength + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    Update(std::span<const uint8_t>(pad, padLength + 8));
    Digest out;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<uint8_t>(_h[i] >> (24 - 8 * j));
    SecureZero(_buffer.data(), _buffer.size());
    return out;
}

namespace {

// HMAC with the key's inner and outer pads hashed once: each of the 2000 HMACs of a save then
// costs two compressions for its message instead of four.
class HmacSha1 {
  public:
    explicit HmacSha1(std::span<const uint8_t> key) {
        uint8_t block[Sha1::BlockSize] = {};
        if (key.size() > Sha1::BlockSize) {
            Sha1 h;
            h.Update(key);
            Sha1::Digest d = h.Final();
            std::memcpy(block, d.data(), d.size());
        } else if (!key.empty()) {
            std::memcpy(block, key.data(), key.size());
        }
        uint8_t pad[Sha1::BlockSize];
        for (size_t i = 0; i < sizeof pad; ++i) pad[i] = block[i] ^ 0x36;
        _inner.Update(pad);
        for (size_t i = 0; i < sizeof pad; ++i) pad[i] = block[i] ^ 0x5c;
        _outer.Update(pad);
        SecureZero(block, sizeof block);
        SecureZero(pad, sizeof pad);
    }

    // Works on copies, so the keyed states stay as the constructor left them for the next call. An
    // empty b adds nothing to the message.
    Sha1::Digest Mac(std::span<const uint8_t> a, std::span<const uint8_t> b = {}) const {
        Sha1 inner = _inner;
        inner.Update(a);
        inner.Update(b);
        Sha1::Digest d = inner.Final();
        Sha1 outer = _outer;
        outer.Update(d);
        return outer.Final();
    }

  private:
    Sha1 _inner, _outer;
};

}  // namespace

bool Pbkdf2HmacSha1Portable(std::string_view password, std::span<const uint8_t> salt,
                            int iterations, std::span<uint8_t> key) {
    if (iterations < 1) return false;
    HmacSha1 prf(std::span(reinterpret_cast<const uint8_t*>(password.data()), password.size()));
    // Blocks are numbered from 1, as PBKDF2 requires. A 32-byte key takes 20 bytes from block 1
    // and 12 from block 2; an empty key succeeds without a round.
    for (uint32_t blockIndex = 1, done = 0; done < key.size(); ++blockIndex) {
        const uint8_t index[4] = {
            static_cast<uint8_t>(blockIndex >> 24), static_cast<uint8_t>(blockIndex >> 16),
            static_cast<uint8_t>(blockIndex >> 8), static_cast<uint8_t>(blockIndex)};
        Sha1::Digest u = prf.Mac(salt, index);
        Sha1::Digest t = u;
        for (int i = 1; i < iterations; ++i) {
            u = prf.Mac(u);
            for (size_t j = 0; j < t.size(); ++j) t[j] ^= u[j];
        }
        size_t take = std::min(t.size(), key.size() - done);
        std::memcpy(key.data() + done, t.data(), take);
        done += static_cast<uint32_t>(take);
        SecureZero(u.data(), u.size());
        SecureZero(t.data(), t.size());
    }
    return true;
}

}  // namespace engine::crypto
