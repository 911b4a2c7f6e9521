// The save file's envelope: round trips, sizes, the foreign file, every failure as an error.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "data/Security.h"
#include "engine/crypto/Base64.h"

using namespace Kelvarro;

namespace {

// Seals text with a passphrase, opens it again and checks what comes back, for intact, damaged and
// foreign envelopes. Encrypt returns Base64 and Decrypt takes it. Both answer with a
// SecurityResult that tests true on success; a failed Decrypt must carry an error and an empty
// text. Decoded and Encoded step below the Base64, so that tests can measure, compare or damage
// the raw bytes. The fixed vector files catch a change of format that a round trip alone would
// miss, since there both directions would change together.
const std::string kVectors = std::string(KELVARRO_SHARED_DIR) + "/test-vectors/";

// Binary mode matters because the contents are compared byte for byte. A file that can't be opened
// marks the test as failed, yet the test runs on with an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> Decoded(const std::string& text) {
    auto bytes = engine::crypto::Base64Decode(text);
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(std::vector<uint8_t>{});
}

std::string Encoded(const std::vector<uint8_t>& bytes) {
    return engine::crypto::Base64Encode(bytes);
}

// Works because sanitizing leaves well-formed text as it is: a string that comes back changed held
// an ill-formed part.
bool IsUtf8(const std::string& s) {
    return SanitizeUtf8(s) == s;
}

}  // namespace

TEST(SecurityTest, RoundTripsTextsOfEveryShape) {
    // The lengths 31, 32 and 33 straddle the 32-byte cipher block: 31 leaves room for one byte of
    // padding, while 32 fills the block and needs a second one for the padding alone.
    const std::string texts[] = {
        "",
        "a",
        std::string(31, 'x'),
        std::string(32, 'y'),
        std::string(33, 'z'),
        "Ünïcødé ✓ 🗡 日本語",
        R"({"nCoins":7,"level":3,"playCount":12,"nTablets":2,"firstTime":"01/02/2026 03:04:05","skins":["Humanoid"],"currentSkin":0})",
        std::string(5000, 'q'),
    };
    for (const std::string& text : texts) {
        const SecurityResult sealed = Security::Encrypt(text, "Vrel5829");
        ASSERT_TRUE(sealed) << ToString(sealed.error);
        const SecurityResult opened = Security::Decrypt(sealed.text, "Vrel5829");
        ASSERT_TRUE(opened) << ToString(opened.error);
        EXPECT_EQ(opened.text, text);
    }
}

TEST(SecurityTest, EnvelopeSizesFollowThePadding) {
    // n bytes give 32 * (n / 32 + 1) bytes of cipher text after 64 bytes of salt and vector.
    for (size_t n : {0u, 1u, 31u, 32u, 33u, 64u, 100u}) {
        const SecurityResult sealed = Security::Encrypt(std::string(n, 'a'), "p");
        ASSERT_TRUE(sealed);
        // The division rounds down: 31 bytes give 64 + 32 = 96, 32 bytes give 64 + 64 = 128, and
        // 100 bytes give 64 + 32 * 4 = 192.
        const size_t envelope = 64 + 32 * (n / 32 + 1);
        // Base64 writes 4 characters for every 3 bytes, rounded up: 96 bytes become 128
        // characters, and 128 bytes become 4 * 43 = 172.
        EXPECT_EQ(sealed.text.size(), 4 * ((envelope + 2) / 3)) << n;
        EXPECT_EQ(Decoded(sealed.text).size(), envelope) << n;
        EXPECT_EQ(sealed.text.find_first_of("\r\n"), std::string::npos);
    }
    // A literal number, so that a mistake shared by the formula above and the code can't hide: 64
    // + 32 = 96 bytes, which are 128 characters.
    EXPECT_EQ(Security::Encrypt("", "p").text.size(), 128u);
}

TEST(SecurityTest, EveryEncryptionDrawsFreshSaltAndVector) {
    const SecurityResult a = Security::Encrypt("same text", "Vrel5829");
    const SecurityResult b = Security::Encrypt("same text", "Vrel5829");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.text, b.text);
    const auto bytesA = Decoded(a.text), bytesB = Decoded(b.text);
    // Different texts could come from just one of the two random parts changing, so the first 32
    // bytes are compared on their own.
    EXPECT_NE(std::vector<uint8_t>(bytesA.begin(), bytesA.begin() + 32),
              std::vector<uint8_t>(bytesB.begin(), bytesB.begin() + 32));
    EXPECT_NE(std::vector<uint8_t>(bytesA.begin() + 32, bytesA.begin() + 64),
              std::vector<uint8_t>(bytesA.begin(), bytesA.begin() + 32));  // two draws
    EXPECT_EQ(Security::Decrypt(a.text, "Vrel5829").text, "same text");
    EXPECT_EQ(Security::Decrypt(b.text, "Vrel5829").text, "same text");
}

TEST(SecurityTest, OpensTheForeignSaveFileToItsExactBytes) {
    const SecurityResult opened =
        Security::Decrypt(ReadFile(kVectors + "envelope-vrel5829.save.dat"), "Vrel5829");
    ASSERT_TRUE(opened) << ToString(opened.error);
    // Compares the whole file, so a line end or a trailing newline in the JSON counts too.
    EXPECT_EQ(opened.text, ReadFile(kVectors + "envelope-vrel5829.json"));
}

TEST(SecurityTest, ReportsEachFailureAsAnError) {
    const std::string good = Security::Encrypt("hello", "Vrel5829").text;
    std::vector<uint8_t> bytes = Decoded(good);
    std::vector<uint8_t> damagedLast = bytes;
    // "hello" fits in one cipher block, so the envelope is 96 bytes and this bit lies in the block
    // that holds the padding. The damage is done on a copy because the partial block case needs
    // the intact bytes.
    damagedLast.back() ^= 0x01;

    // The cases follow the stages an envelope must pass: Base64, then at least 64 bytes, then a
    // cipher text of one or more whole blocks, then the padding. With exactly 64 bytes the prefix
    // is complete but no block follows, hence BadCipherTextLength and not TooShort. Dropping one
    // byte of 96 leaves 31 bytes of cipher text.
    struct Case {
        const char* name;
        std::string text;
        SecurityError error;
    } cases[] = {
        {"not base64", "this is not base64!", SecurityError::InvalidBase64},
        {"bad length", good.substr(0, good.size() - 1), SecurityError::InvalidBase64},
        {"empty", "", SecurityError::TooShort},
        {"63 bytes", Encoded(std::vector<uint8_t>(63, 1)), SecurityError::TooShort},
        {"64 bytes", Encoded(std::vector<uint8_t>(64, 1)), SecurityError::BadCipherTextLength},
        {"partial block", Encoded(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)),
         SecurityError::BadCipherTextLength},
        {"damaged last block", Encoded(damagedLast), SecurityError::BadPadding},
    };
    for (const Case& c : cases) {
        const SecurityResult r = Security::Decrypt(c.text, "Vrel5829");
        EXPECT_EQ(r.error, c.error) << c.name;
        // A caller that overlooks the error must not find half-opened text here.
        EXPECT_TRUE(r.text.empty()) << c.name;
    }
}

TEST(SecurityTest, AnotherPassphraseDoesNotOpenTheEnvelope) {
    const std::string foreign = ReadFile(kVectors + "envelope-vrel5829.save.dat");
    const std::string expected = ReadFile(kVectors + "envelope-vrel5829.json");
    // Near misses: another digit, another case, a trailing space. A passphrase that was trimmed or
    // folded to one case would open the file and fail here.
    for (const char* other : {"Vrel5830", "vrel5829", "", "Vrel5829 "}) {
        const SecurityResult r = Security::Decrypt(foreign, other);
        // The padding check may pass by chance; the text is then garbage, never the record.
        EXPECT_TRUE(!r || r.text != expected) << other;
    }
    // File and passphrase are both fixed, so the outcome is the same on each run and one exact
    // error can be demanded.
    EXPECT_EQ(Security::Decrypt(foreign, "Vrel5830").error, SecurityError::BadPadding);
}

TEST(SecurityTest, WhiteSpaceInTheTextIsSkipped) {
    std::string text = Security::Encrypt("spaced", "k").text;
    // The later position goes in first, so that both offsets count in the original text. Offset 40
    // lies between two groups of four characters and offset 10 inside one, so skipping has to work
    // in both places.
    text.insert(40, "\r\n");
    text.insert(10, " ");
    text += "\n";
    EXPECT_EQ(Security::Decrypt(text, "k").text, "spaced");
}

TEST(SecurityTest, InvalidUtf8InsideBecomesReplacementCharacters) {
    // The literal is split after \xff because a hex escape swallows the hex digits that follow,
    // and 'b' is one. The lone 0xFF gives one replacement, and the cut-off pair E2 82 gives one
    // for both bytes.
    const SecurityResult r = Security::Decrypt(Security::Encrypt("a\xff"
                                                                 "b\xe2\x82",
                                                                 "k")
                                                   .text,
                                               "k");
    ASSERT_TRUE(r);
    EXPECT_EQ(r.text,
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
}

TEST(SanitizeUtf8Test, ReplacesEachMaximalIllFormedPart) {
    const std::string fffd = "\xEF\xBF\xBD";
    // A run of bytes that could still have begun a valid character counts as one part: E2 9C gives
    // one replacement. In E0 80 80 the second byte can't follow E0, so the three bytes are
    // replaced one by one. The last row passes a length because a plain literal would end at its
    // zero byte.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9\xE2\x9C\x93\xF0\x9F\x97\xA1", "\xC3\xA9\xE2\x9C\x93\xF0\x9F\x97\xA1"},
        {"\x80", fffd},
        {"\xC0\xAF", fffd + fffd},                        // overlong lead bytes are never valid
        {"\xE0\x80\x80", fffd + fffd + fffd},             // overlong three-byte form
        {"\xED\xA0\x80", fffd + fffd + fffd},             // a surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
        {"\xE2\x9C", fffd},                               // truncated at the end: one replacement
        {"\xE2\x9Cx", fffd + "x"},
        {"\xF0\x9F\x97", fffd},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(SanitizeUtf8(c.in), c.out) << c.in;
}

// Many thousands of damaged envelopes: each comes back as an error or as valid UTF-8 text,
// and nothing reads out of bounds (the sanitizers watch).
TEST(SecurityTest, MutatedEnvelopesNeverCrashAndNeverYieldInvalidText) {
    // The seed fixes the damage drawn, but the envelope has a fresh salt and vector on each run,
    // so the final counts are checked against bounds and not exact numbers.
    std::mt19937 rng(20261223);
    const std::string record =
        R"({"nCoins":0,"level":1,"playCount":0,"nTablets":1,"firstTime":"12/18/2026 09:21:24","skins":["Humanoid","Boy","Girl"],"currentSkin":1})";
    const std::string good = Security::Encrypt(record, "Vrel5829").text;
    const std::vector<uint8_t> goodBytes = Decoded(good);
    // Mixes Base64 characters, padding, white space and bytes foreign to Base64, so an edit may
    // still decode, be skipped or be refused.
    const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= \n!-_\x80\xff";
    // Gives 0 to n - 1. n must be at least 1, as n - 1 would wrap round to the largest size_t.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };

    int opened = 0, failed = 0;
    for (int n = 0; n < 4000; ++n) {
        std::string text;
        const int kind = static_cast<int>(pick(6));
        if (kind <= 2) {
            // Text-level damage: flips, insertions, deletions, truncation.
            text = good;
            const int edits = 1 + static_cast<int>(pick(4));
            for (int e = 0; e < edits && !text.empty(); ++e) {
                switch (kind) {
                    case 0:
                        text[pick(text.size())] = alphabet[pick(alphabet.size())];
                        break;
                    case 1:
                        text.insert(pick(text.size() + 1), 1, alphabet[pick(alphabet.size())]);
                        break;
                    default:
                        // The position is always inside the text; a count that runs past the end
                        // is cut short by erase.
                        text.erase(pick(text.size()), 1 + pick(8));
                        break;
                }
            }
            if (pick(8) == 0) text.resize(pick(text.size() + 1));
        } else {
            // Byte-level damage behind valid Base64, so the key derivation and cipher run.
            std::vector<uint8_t> bytes = goodBytes;
            if (kind == 3) {
                const int flips = 1 + static_cast<int>(pick(3));
                // Flips one bit at a time. Two flips may hit the same bit and cancel out, which
                // leaves the envelope intact.
                for (int e = 0; e < flips; ++e) bytes[pick(bytes.size())] ^= 1u << pick(8);
            } else if (kind == 4) {
                // The new size runs from 0 to 39 bytes more than before. The loop below gives an
                // added tail random bytes in place of zeros and does nothing after a cut.
                bytes.resize(pick(bytes.size() + 40));
                for (size_t i = goodBytes.size(); i < bytes.size(); ++i) bytes[i] = uint8_t(rng());
            } else {
                // The length stays right, so these envelopes pass the size checks and get as far
                // as the padding.
                for (auto& b : bytes) b = static_cast<uint8_t>(rng());
            }
            text = Encoded(bytes);
        }
        const SecurityResult r = Security::Decrypt(text, "Vrel5829");
        if (r) {
            ++opened;
            ASSERT_TRUE(IsUtf8(r.text)) << "case " << n;
        } else {
            ++failed;
            ASSERT_TRUE(r.text.empty()) << "case " << n;
        }
    }
    // Most damage is caught; some (a flipped salt-free byte in an early block, white space, a
    // mutation that kept the text) still opens, which is why the record reader checks again.
    EXPECT_GT(failed, 2000);
    // Without one opened envelope the UTF-8 check above would not have run at all.
    EXPECT_GT(opened, 0);
}
