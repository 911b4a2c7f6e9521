/*
 * Runs the cipher on eight 32-bit columns with lookup tables. The constructor expands the key into
 * the encryption round keys and derives the decryption ones from them; after that the object does
 * not change until the destructor wipes both sets. Encryption and decryption of a block share one
 * shape: a key addition, 13 table rounds, and a last round that uses the plain S-box without
 * column mixing. The CBC methods chain these block calls in place and keep nothing between calls,
 * so the caller supplies the iv each time.
 */
#include "engine/crypto/Rijndael256.h"

#include <cstring>

#include "engine/crypto/SecureRandom.h"

namespace engine::crypto {

namespace {

// A column of the state is one 32-bit word with row 0 in the low byte, so that a block loads
// little-endian: byte 4*c + r of the block is row r of column c.

constexpr uint8_t XTime(uint8_t x) {
    // Doubles in GF(2^8). When the top bit falls out, 0x1b reduces the result: 0x57 gives 0xae,
    // and 0xae gives 0x5c ^ 0x1b = 0x47.
    return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

// Shift-and-add multiplication with XOR as the addition: `a` doubles for each bit of `b` and is
// added where that bit is set, so Mul(s, 3) is s ^ XTime(s).
constexpr uint8_t Mul(uint8_t a, uint8_t b) {
    uint8_t product = 0;
    while (b) {
        if (b & 1) product ^= a;
        a = XTime(a);
        b >>= 1;
    }
    return product;
}

// Needs n from 1 to 31, since a shift by 32 is undefined; BuildTables bypasses it for row 0.
constexpr uint32_t RotateLeft(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

struct Tables {
    uint8_t sbox[256]{};
    uint8_t inverseSbox[256]{};
    uint32_t encrypt[4][256]{};     // SubBytes + MixColumns, one table per row
    uint32_t decrypt[4][256]{};     // InvSubBytes + InvMixColumns
    uint32_t inverseMix[4][256]{};  // InvMixColumns alone, for the decryption key schedule
};

constexpr Tables BuildTables() {
    Tables t;
    // The S-box: the multiplicative inverse in GF(2^8) followed by the affine map. Powers of
    // the generator 3 give the inverses: 3^k * 3^(255-k) = 1.
    uint8_t power[256]{}, logarithm[256]{};
    uint8_t p = 1;
    for (int k = 0; k < 255; ++k) {
        power[k] = p;
        logarithm[p] = static_cast<uint8_t>(k);
        p = Mul(p, 3);
    }
    for (int x = 0; x < 256; ++x) {
        // The modulo matters for x = 1: its logarithm is 0, and index 255 is never filled, while
        // 255 % 255 leads to power[0] = 1. Zero has no inverse and stands for itself.
        const uint8_t inverse = x == 0 ? 0 : power[(255 - logarithm[x]) % 255];
        uint8_t s = inverse;
        uint8_t result = 0x63;
        // XORs the inverse and its left rotations by 1 to 4 bits into the constant; x = 0
        // therefore yields 0x63.
        for (int i = 0; i < 5; ++i) {
            result ^= s;
            s = static_cast<uint8_t>((s << 1) | (s >> 7));
        }
        t.sbox[x] = result;
        t.inverseSbox[result] = static_cast<uint8_t>(x);
    }
    // Needs a loop of its own, because inverseSbox is complete only after the first one has run
    // through all x.
    for (int x = 0; x < 256; ++x) {
        const uint8_t s = t.sbox[x];
        const uint32_t e =
            uint32_t{Mul(s, 2)} | uint32_t{s} << 8 | uint32_t{s} << 16 | uint32_t{Mul(s, 3)} << 24;
        const uint8_t v = t.inverseSbox[x];
        const uint32_t d = uint32_t{Mul(v, 14)} | uint32_t{Mul(v, 9)} << 8 |
                           uint32_t{Mul(v, 13)} << 16 | uint32_t{Mul(v, 11)} << 24;
        const uint8_t b = static_cast<uint8_t>(x);
        const uint32_t m = uint32_t{Mul(b, 14)} | uint32_t{Mul(b, 9)} << 8 |
                           uint32_t{Mul(b, 13)} << 16 | uint32_t{Mul(b, 11)} << 24;
        for (int row = 0; row < 4; ++row) {
            // The columns of the mixing matrix are rotations of one another, so the table for a
            // row is the row 0 table turned by 8 bits per row.
            t.encrypt[row][x] = row ? RotateLeft(e, 8 * row) : e;
            t.decrypt[row][x] = row ? RotateLeft(d, 8 * row) : d;
            t.inverseMix[row][x] = row ? RotateLeft(m, 8 * row) : m;
        }
    }
    return t;
}

constexpr Tables kTables = BuildTables();

// Row shifts for a 256-bit block: rows 1, 2 and 3 move left by 1, 3 and 4 columns.
constexpr int kShift1 = 1, kShift2 = 3, kShift3 = 4;
constexpr int kColumns = 8;

inline uint32_t Load(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline void Store(uint32_t w, uint8_t* p) {
    p[0] = static_cast<uint8_t>(w);
    p[1] = static_cast<uint8_t>(w >> 8);
    p[2] = static_cast<uint8_t>(w >> 16);
    p[3] = static_cast<uint8_t>(w >> 24);
}

inline uint8_t Byte(uint32_t w, int row) {
    return static_cast<uint8_t>(w >> (8 * row));
}

inline uint32_t SubWord(uint32_t w) {
    return uint32_t{kTables.sbox[Byte(w, 0)]} | uint32_t{kTables.sbox[Byte(w, 1)]} << 8 |
           uint32_t{kTables.sbox[Byte(w, 2)]} << 16 | uint32_t{kTables.sbox[Byte(w, 3)]} << 24;
}

inline uint32_t InverseMixColumn(uint32_t w) {
    return kTables.inverseMix[0][Byte(w, 0)] ^ kTables.inverseMix[1][Byte(w, 1)] ^
           kTables.inverseMix[2][Byte(w, 2)] ^ kTables.inverseMix[3][Byte(w, 3)];
}

}  // namespace

Rijndael256::Rijndael256(std::span<const uint8_t, KeySize> key) {
    constexpr int keyWords = 8;
    for (int i = 0; i < keyWords; ++i) _encryptKeys[i] = Load(key.data() + 4 * i);
    // The wide block needs 120 words, so the expansion runs through 14 round constants.
    uint8_t roundConstant = 1;
    for (int i = keyWords; i < Words; ++i) {
        uint32_t temp = _encryptKeys[i - 1];
        if (i % keyWords == 0) {
            // Row 0 is the low byte, so rotating right by 8 moves row 1 into row 0, and the round
            // constant lands in row 0.
            temp = SubWord((temp >> 8) | (temp << 24)) ^ roundConstant;
            // Runs 1, 2, 4 up to 0x80 and then continues with 0x1b.
            roundConstant = XTime(roundConstant);
        } else if (i % keyWords == 4) {
            temp = SubWord(temp);
        }
        _encryptKeys[i] = _encryptKeys[i - keyWords] ^ temp;
    }
    // Equivalent inverse cipher: round keys in reverse order, the inner ones through
    // InvMixColumns so that decryption has the same table-driven shape as encryption.
    for (int round = 0; round <= Rounds; ++round)
        for (int c = 0; c < kColumns; ++c) {
            // Decryption round 0 takes words 112 to 119, the last ones encryption used.
            const uint32_t w = _encryptKeys[(Rounds - round) * kColumns + c];
            _decryptKeys[round * kColumns + c] =
                (round == 0 || round == Rounds) ? w : InverseMixColumn(w);
        }
}

Rijndael256::~Rijndael256() {
    // An ordinary memset on an object about to die could be optimised away.
    SecureZero(_encryptKeys.data(), sizeof _encryptKeys);
    SecureZero(_decryptKeys.data(), sizeof _decryptKeys);
}

void Rijndael256::EncryptBlock(const uint8_t* in, uint8_t* out) const {
    uint32_t a[kColumns], b[kColumns];
    const uint32_t* rk = _encryptKeys.data();
    // The whole block is loaded before anything is stored, which is what lets `in` and `out` be
    // the same buffer.
    for (int c = 0; c < kColumns; ++c) a[c] = Load(in + 4 * c) ^ rk[c];
    const auto& T = kTables.encrypt;
    for (int round = 1; round < Rounds; ++round) {
        rk += kColumns;
        // Row shift, substitution and mixing in one step. Column 6, for example, reads rows 0 to 3
        // from columns 6, 7, 1 and 2.
        for (int c = 0; c < kColumns; ++c)
            b[c] = T[0][Byte(a[c], 0)] ^ T[1][Byte(a[(c + kShift1) % kColumns], 1)] ^
                   T[2][Byte(a[(c + kShift2) % kColumns], 2)] ^
                   T[3][Byte(a[(c + kShift3) % kColumns], 3)] ^ rk[c];
        // The new columns are built in `b` because later ones still read the old values in `a`.
        std::memcpy(a, b, sizeof a);
    }
    rk += kColumns;
    const uint8_t* S = kTables.sbox;
    for (int c = 0; c < kColumns; ++c) {
        const uint32_t w = uint32_t{S[Byte(a[c], 0)]} |
                           uint32_t{S[Byte(a[(c + kShift1) % kColumns], 1)]} << 8 |
                           uint32_t{S[Byte(a[(c + kShift2) % kColumns], 2)]} << 16 |
                           uint32_t{S[Byte(a[(c + kShift3) % kColumns], 3)]} << 24;
        Store(w ^ rk[c], out + 4 * c);
    }
}

void Rijndael256::DecryptBlock(const uint8_t* in, uint8_t* out) const {
    uint32_t a[kColumns], b[kColumns];
    const uint32_t* rk = _decryptKeys.data();
    for (int c = 0; c < kColumns; ++c) a[c] = Load(in + 4 * c) ^ rk[c];
    const auto& T = kTables.decrypt;
    // Inverse row shifts: column c takes row r from column c - shift.
    constexpr int back1 = kColumns - kShift1, back2 = kColumns - kShift2,
                  back3 = kColumns - kShift3;
    // Column 0 reads columns 0, 7, 5 and 4. The inner round keys can be added after the mixing
    // because InvMixColumns is linear and they went through it too.
    for (int round = 1; round < Rounds; ++round) {
        rk += kColumns;
        for (int c = 0; c < kColumns; ++c)
            b[c] = T[0][Byte(a[c], 0)] ^ T[1][Byte(a[(c + back1) % kColumns], 1)] ^
                   T[2][Byte(a[(c + back2) % kColumns], 2)] ^
                   T[3][Byte(a[(c + back3) % kColumns], 3)] ^ rk[c];
        std::memcpy(a, b, sizeof a);
    }
    rk += kColumns;
    const uint8_t* S = kTables.inverseSbox;
    for (int c = 0; c < kColumns; ++c) {
        const uint32_t w = uint32_t{S[Byte(a[c], 0)]} |
                           uint32_t{S[Byte(a[(c + back1) % kColumns], 1)]} << 8 |
                           uint32_t{S[Byte(a[(c + back2) % kColumns], 2)]} << 16 |
                           uint32_t{S[Byte(a[(c + back3) % kColumns], 3)]} << 24;
        Store(w ^ rk[c], out + 4 * c);
    }
}

bool Rijndael256::CbcEncrypt(std::span<const uint8_t, BlockSize> iv,
                             std::span<uint8_t> data) const {
    // Empty data passes this test and succeeds with nothing to do.
    if (data.size() % BlockSize != 0) return false;
    const uint8_t* previous = iv.data();
    for (size_t offset = 0; offset < data.size(); offset += BlockSize) {
        uint8_t* block = data.data() + offset;
        for (size_t i = 0; i < BlockSize; ++i) block[i] ^= previous[i];
        EncryptBlock(block, block);
        // Points at ciphertext inside `data`, which stays intact because later steps change only
        // the blocks after it.
        previous = block;
    }
    return true;
}

bool Rijndael256::CbcDecrypt(std::span<const uint8_t, BlockSize> iv,
                             std::span<uint8_t> data) const {
    if (data.size() % BlockSize != 0) return false;
    Block previous, current;
    std::memcpy(previous.data(), iv.data(), BlockSize);
    for (size_t offset = 0; offset < data.size(); offset += BlockSize) {
        uint8_t* block = data.data() + offset;
        // The ciphertext must be saved before it is decrypted in place, as the next block is XORed
        // with it.
        std::memcpy(current.data(), block, BlockSize);
        DecryptBlock(block, block);
        for (size_t i = 0; i < BlockSize; ++i) block[i] ^= previous[i];
        previous = current;
    }
    return true;
}

}  // namespace engine::crypto
