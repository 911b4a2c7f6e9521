#pragma once
// SHA-1, HMAC-SHA1 and PBKDF2-HMAC-SHA1 in plain C++, for builds without libcrypto (the
// browser): the save file's key derivation needs nothing more, and this costs a few kilobytes
// where libcrypto costs over a megabyte of WebAssembly.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace engine::crypto {

class Sha1 {
  public:
    static constexpr size_t DigestSize = 20;
    static constexpr size_t BlockSize = 64;
    using Digest = std::array<uint8_t, DigestSize>;

    Sha1();
    void Update(std::span<const uint8_t> data);
    Digest Final();  // the object is spent afterwards

  private:
    void Compress(const uint8_t* block);
    std::array<uint32_t, 5> _h;
    std::array<uint8_t, BlockSize> _buffer{};
    size_t _buffered = 0;
    uint64_t _length = 0;  // bytes so far
};

// Same contract as Pbkdf2HmacSha1 in Pbkdf2.h.
bool Pbkdf2HmacSha1Portable(std::string_view password, std::span<const uint8_t> salt,
                            int iterations, std::span<uint8_t> key);

}  // namespace engine::crypto
