// The cipher primitives against values produced by two independent implementations.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/crypto/Base64.h"
#include "engine/crypto/Pbkdf2.h"
#include "engine/crypto/Rijndael256.h"
#include "engine/crypto/SecureRandom.h"
#include "engine/crypto/Sha1.h"

using namespace engine::crypto;

namespace {

// Writes the high four bits and then the low four, so a byte always gives two digits: 0x0a becomes
// "0a". Leading zeros are kept and the results compare directly with the expected strings.
std::string ToHex(std::span<const uint8_t> bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// Gives 0, 1, 2 and so on, so Counting(32) ends at 0x1f. Beyond 256 bytes the values would wrap to
// 0, as the counter is a uint8_t.
std::vector<uint8_t> Counting(size_t n) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), uint8_t{0});
    return v;
}

// Binary mode and the stream buffer iterators keep line ends and blanks as they are. A file that
// cannot be opened fails the test and yields an empty string; ASSERT cannot be used here because
// the function returns a value.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// KELVARRO_SHARED_DIR must be defined by the build as a string.
const std::string kVectors = std::string(KELVARRO_SHARED_DIR) + "/test-vectors/";

}  // namespace

TEST(Rijndael256Test, KnownBlocks) {
    struct Case {
        std::vector<uint8_t> key, plain;
        std::string cipher;
    } cases[] = {
        {std::vector<uint8_t>(32, 0), std::vector<uint8_t>(32, 0),
         "c6227e7740b7e53b5cb77865278eab0726f62366d9aabad908936123a1fc8af3"},
        {Counting(32), Counting(32),
         "623d2bd4ca3796dc3d02ecf2f37fb637fd3da58509cebb67ab9265b04db51e7d"},
    };
    for (const Case& c : cases) {
        // The key goes in as a span of fixed length 32, built from a bare pointer, so the vector
        // must really hold 32 bytes. The block is 32 bytes too, unlike AES, whose blocks are 16.
        Rijndael256 cipher(std::span<const uint8_t, 32>(c.key.data(), 32));
        Rijndael256::Block out;
        cipher.EncryptBlock(c.plain.data(), out.data());
        EXPECT_EQ(ToHex(out), c.cipher);
        Rijndael256::Block back;
        cipher.DecryptBlock(out.data(), back.data());
        // Decrypting into a separate buffer checks the inverse direction without relying on
        // in-place use, which the next test covers.
        EXPECT_EQ(ToHex(back), ToHex(c.plain));
    }
}

TEST(Rijndael256Test, DecryptInvertsEncryptForRandomKeysAndBlocksInPlace) {
    // The fixed seed gives the same keys and blocks on each run, so a failure can be repeated.
    std::mt19937 rng(1234);
    for (int n = 0; n < 200; ++n) {
        std::array<uint8_t, 32> key;
        Rijndael256::Block block, original;
        for (auto& b : key) b = static_cast<uint8_t>(rng());
        for (auto& b : block) b = static_cast<uint8_t>(rng());
        // The calls below overwrite block, so the plain text has to be kept aside.
        original = block;
        Rijndael256 cipher(key);
        // Input and output are the same buffer. The cipher must not write output bytes while it
        // still needs the input they replace.
        cipher.EncryptBlock(block.data(), block.data());
        EXPECT_NE(block, original);
        cipher.DecryptBlock(block.data(), block.data());
        ASSERT_EQ(block, original);
    }
}

TEST(Rijndael256Test, CbcChainsBlocksAndRejectsPartialBlocks) {
    const std::vector<uint8_t> key = Counting(32);
    Rijndael256 cipher(std::span<const uint8_t, 32>(key.data(), 32));
    std::array<uint8_t, 32> iv{};
    iv.fill(0x5a);
    // Two equal plain blocks must give different cipher blocks once chained.
    std::vector<uint8_t> data(64, 0x11);
    // Encrypts in place: the 64 bytes are two blocks, and data holds cipher text until CbcDecrypt
    // below.
    ASSERT_TRUE(cipher.CbcEncrypt(iv, data));
    EXPECT_NE(std::vector<uint8_t>(data.begin(), data.begin() + 32),
              std::vector<uint8_t>(data.begin() + 32, data.end()));
    // The first block is E(plain ^ iv).
    Rijndael256::Block first;
    // Each byte is 0x11 ^ 0x5a = 0x4b, which is what the block cipher sees for the first block.
    for (int i = 0; i < 32; ++i) first[i] = 0x11 ^ 0x5a;
    cipher.EncryptBlock(first.data(), first.data());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), data.begin()));
    // The same iv opens the data again, so encryption must not have stored its chaining state in
    // the caller's array.
    ASSERT_TRUE(cipher.CbcDecrypt(iv, data));
    EXPECT_EQ(data, std::vector<uint8_t>(64, 0x11));

    // One whole block and one byte over. The call has to refuse before it touches anything, as the
    // unchanged content below shows; padding is the caller's job.
    std::vector<uint8_t> partial(33, 7);
    EXPECT_FALSE(cipher.CbcEncrypt(iv, partial));
    EXPECT_FALSE(cipher.CbcDecrypt(iv, partial));
    EXPECT_EQ(partial, std::vector<uint8_t>(33, 7));
}

TEST(Pbkdf2Test, KnownKeys) {
    struct Case {
        std::vector<uint8_t> salt;
        std::string key;
    } cases[] = {
        {std::vector<uint8_t>(32, 0),
         "d76d6701f6e43f5471bbe98f4d3ca5542144b6f13c0da05b0fc08f2a3f5b3041"},
        {Counting(32), "824f7757325d9bdd14f31694008ee9f726e1b68c4e58c991978f1fa171fd6c7c"},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 32> key{};
        // SHA-1 yields 20 bytes, so a 32-byte key takes all of a first derived block and 12 bytes
        // of a second. This covers the block counter as well as the iterations.
        ASSERT_TRUE(Pbkdf2HmacSha1("Vrel5829", c.salt, 1000, key));
        EXPECT_EQ(ToHex(key), c.key);
    }
    std::array<uint8_t, 32> key{};
    // Zero iterations are an error, while an empty password and salt on the next line are valid
    // input.
    EXPECT_FALSE(Pbkdf2HmacSha1("Vrel5829", Counting(32), 0, key));
    EXPECT_TRUE(Pbkdf2HmacSha1("", {}, 1, key));
}

// RFC 6070, through both the key derivation the build uses and the plain one the browser uses
// (on the browser they are the same). The 16777216-iteration case is left out for time.
TEST(Pbkdf2Test, Rfc6070Vectors) {
    using namespace std::string_literals;
    struct Case {
        // These are std::string because one case has zero bytes inside. The s suffix on those
        // literals keeps all 9 characters of the password; a plain literal would stop after
        // "pass".
        std::string password, salt;
        int iterations;
        std::string key;
    } cases[] = {
        {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {"pass\0word"s, "sa\0lt"s, 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> salt(c.salt.begin(), c.salt.end());
        // Two hex digits make a byte, so the expected text sets the length asked for: 40 digits
        // ask for 20 bytes, 50 for 25, which reaches into a second block, and 32 for 16, which
        // cuts the first one short.
        std::vector<uint8_t> key(c.key.size() / 2), plain(c.key.size() / 2);
        ASSERT_TRUE(Pbkdf2HmacSha1(c.password, salt, c.iterations, key));
        ASSERT_TRUE(Pbkdf2HmacSha1Portable(c.password, salt, c.iterations, plain));
        EXPECT_EQ(ToHex(key), c.key) << c.iterations;
        EXPECT_EQ(ToHex(plain), c.key) << c.iterations;
    }
}

TEST(Pbkdf2Test, PlainDerivationAgreesOnAwkwardLengths) {
    // Passwords longer than a SHA-1 block are hashed first; keys of several blocks and partial
    // last blocks; an empty password and salt.
    std::mt19937 gen(5);
    // The block size is 64 bytes, so 63, 64 and 65 lie on both sides of the point where a password
    // starts to be hashed first.
    for (size_t passwordLength : {0u, 1u, 63u, 64u, 65u, 200u}) {
        std::string password(passwordLength, 'x');
        for (char& ch : password) ch = static_cast<char>(gen());
        // 20 is exactly one digest, 21 needs a single byte of a second, and 64 takes three full
        // digests and 4 bytes of a fourth.
        for (size_t keyLength : {1u, 20u, 21u, 32u, 64u}) {
            // The salt length follows from the password's: 65 gives 25, while 0 and 200 give an
            // empty salt.
            std::vector<uint8_t> salt = Counting(passwordLength % 40);
            std::vector<uint8_t> a(keyLength), b(keyLength);
            ASSERT_TRUE(Pbkdf2HmacSha1(password, salt, 3, a));
            ASSERT_TRUE(Pbkdf2HmacSha1Portable(password, salt, 3, b));
            // There is no reference value here. The two derivations are held against each other,
            // so a mistake common to both would have to show in the known vectors above.
            EXPECT_EQ(ToHex(a), ToHex(b)) << passwordLength << " " << keyLength;
        }
    }
    std::array<uint8_t, 20> key{};
    EXPECT_FALSE(Pbkdf2HmacSha1Portable("p", {}, 0, key));
}

TEST(Sha1Test, KnownDigestsFedInPieces) {
    // The 56-byte text leaves no room in its block for the padding and length, so a second block
    // is needed. The 1000-byte one is 15 whole blocks and 40 bytes.
    struct Case {
        std::string text, digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000, 'a'), "291e9a6c66994949b57ba5e650361e98fc36b1ba"},
    };
    for (const Case& c : cases) {
        // The digest must not depend on how the input is cut: single bytes, pieces of 7 that
        // straddle block ends, exact blocks, and the whole text at once.
        for (size_t piece : {1u, 7u, 64u, 1000u}) {
            Sha1 h;
            auto bytes = std::span(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
            // For the empty text the loop does not run, so Final is called without any Update. The
            // last piece is cut to what is left.
            for (size_t i = 0; i < bytes.size(); i += piece)
                h.Update(bytes.subspan(i, std::min(piece, bytes.size() - i)));
            EXPECT_EQ(ToHex(h.Final()), c.digest) << c.text.size() << "/" << piece;
        }
    }
}

TEST(Base64Test, RoundTripsEveryTailLength) {
    for (size_t n = 0; n <= 7; ++n) {
        const std::vector<uint8_t> bytes = Counting(n);
        const std::string text = Base64Encode(bytes);
        // Every started group of 3 bytes gives 4 characters: 0 bytes give 0, 1 to 3 give 4, and 7
        // give 12.
        EXPECT_EQ(text.size(), 4 * ((n + 2) / 3));
        auto back = Base64Decode(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(*back, bytes);
    }
    EXPECT_EQ(Base64Encode(std::vector<uint8_t>{'f', 'o', 'o', 'b', 'a'}), "Zm9vYmE=");
    // The bits of fb ff split into 62, 63 and 60, which are '+', '/' and '8'. This pins the
    // standard alphabet, not the URL one with '-' and '_'.
    EXPECT_EQ(Base64Encode(std::vector<uint8_t>{0xfb, 0xff}), "+/8=");
}

TEST(Base64Test, SkipsWhiteSpaceAndRejectsMalformedText) {
    auto spaced = Base64Decode(" Zm9v\r\nYmE=\t");
    ASSERT_TRUE(spaced.has_value());
    EXPECT_EQ(std::string(spaced->begin(), spaced->end()), "fooba");
    // Covers lengths that are not a multiple of four, '=' before the end, a '-' from the URL
    // alphabet, a control character, which is not skipped as white space, and padding with no
    // data.
    for (const char* bad : {"Zm9", "Zm9vY", "Zm=v", "Zm9v=mE=", "Zm9-", "Zm9v\x01mE=", "===="}) {
        EXPECT_FALSE(Base64Decode(bad).has_value()) << bad;
    }
    auto empty = Base64Decode("");
    // Empty text is valid and decodes to no bytes, which callers can tell from the missing value
    // returned for malformed text.
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
}

TEST(SecureRandomTest, FillsBuffersWithFreshBytes) {
    std::array<uint8_t, 32> a{}, b{};
    ASSERT_TRUE(SecureRandomBytes(a));
    ASSERT_TRUE(SecureRandomBytes(b));
    EXPECT_NE(a, b);  // a collision of 256 random bits does not happen
    // Catches a call that reports success but leaves the buffer at its initial zeros.
    EXPECT_NE(a, (std::array<uint8_t, 32>{}));
}

// The envelope written by another implementation, opened with the primitives one step at a
// time: Base64, salt | iv | cipher text, PBKDF2, CBC, PKCS #7.
TEST(EnvelopeTest, ForeignSaveFileOpensStepByStep) {
    const std::string text = ReadFile(kVectors + "envelope-vrel5829.save.dat");
    const std::string expected = ReadFile(kVectors + "envelope-vrel5829.json");
    auto bytes = Base64Decode(text);
    ASSERT_TRUE(bytes.has_value());
    // The first 64 bytes are a 32-byte salt and a 32-byte iv. PKCS #7 always adds at least one
    // byte, so even an empty text leaves a cipher block after them.
    ASSERT_GT(bytes->size(), 64u);
    ASSERT_EQ((bytes->size() - 64) % 32, 0u);
    std::array<uint8_t, 32> key{};
    ASSERT_TRUE(Pbkdf2HmacSha1("Vrel5829", std::span(bytes->data(), 32), 1000, key));
    Rijndael256 cipher(key);
    // A view into bytes, not a copy: decryption happens in place, and bytes must not be resized
    // while body is in use.
    std::span<uint8_t> body(bytes->data() + 64, bytes->size() - 64);
    ASSERT_TRUE(cipher.CbcDecrypt(std::span<const uint8_t, 32>(bytes->data() + 32, 32), body));
    // The last byte tells how many bytes were added. With 32-byte blocks a 100-byte text gets 28
    // bytes of value 28 to reach 128, and a text that already fills its blocks gets 32 more.
    const uint8_t pad = body.back();
    ASSERT_GE(pad, 1);
    // Checked before the loop, because a pad larger than the body would make the unsigned start
    // index wrap around.
    ASSERT_LE(pad, 32);
    for (size_t i = body.size() - pad; i < body.size(); ++i) ASSERT_EQ(body[i], pad);
    EXPECT_EQ(std::string(body.begin(), body.end() - pad), expected);
}
