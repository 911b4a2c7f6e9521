#pragma once
// Rijndael with a 256-bit block and a 256-bit key (Nb = 8, Nk = 8, 14 rounds). This is not AES:
// the save file's cipher uses the wide block, which no maintained library offers, so it lives
// here as table-driven code. The tables are built once at compile time; a block costs no
// allocation.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace engine::crypto {

class Rijndael256 {
  public:
    static constexpr size_t BlockSize = 32;
    static constexpr size_t KeySize = 32;
    static constexpr int Rounds = 14;
    using Block = std::array<uint8_t, BlockSize>;

    explicit Rijndael256(std::span<const uint8_t, KeySize> key);
    ~Rijndael256();  // wipes the round keys
    Rijndael256(const Rijndael256&) = delete;
    Rijndael256& operator=(const Rijndael256&) = delete;

    // One block, no chaining. `in` and `out` may be the same buffer.
    void EncryptBlock(const uint8_t* in, uint8_t* out) const;
    void DecryptBlock(const uint8_t* in, uint8_t* out) const;

    // Cipher block chaining over whole blocks, in place; `data.size()` must be a multiple of
    // BlockSize (false otherwise, and nothing is changed). Padding is the caller's business.
    bool CbcEncrypt(std::span<const uint8_t, BlockSize> iv, std::span<uint8_t> data) const;
    bool CbcDecrypt(std::span<const uint8_t, BlockSize> iv, std::span<uint8_t> data) const;

  private:
    static constexpr int Words = 8 * (Rounds + 1);  // 120 words of expanded key
    std::array<uint32_t, Words> _encryptKeys{};
    std::array<uint32_t, Words> _decryptKeys{};  // for the equivalent inverse cipher
};

}  // namespace engine::crypto
