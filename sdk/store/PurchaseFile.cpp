/*
 * Turns a list of purchases into checksummed JSON text and back, and carries that text to and from
 * the disk. Saving goes through Write and an atomic replace; loading reads a file of bounded size,
 * hands its text to Parse and sorts the outcome, so that callers can tell an absent file from one
 * with bad content and from one the disk would not give. Both directions share Checksum, so a
 * change to it makes files written before it read as damaged. No state is kept between calls.
 */
#include "sdk/store/PurchaseFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/Log.h"
#include "engine/crypto/Sha1.h"

namespace sdk::PurchaseFile {

namespace {

using nlohmann::json;

// The digest covers the array as dumped again, not the file's own bytes. The JSON library keeps
// object keys sorted and dumps without spaces by default, so key order and spacing in the file do
// not matter.
std::string Checksum(const json& purchases) {
    const std::string text = purchases.dump();
    engine::crypto::Sha1 sha;
    sha.Update({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    std::string hex;
    // Two hex digits and the closing null: the byte 10 gives "0a".
    char digit[3];
    for (uint8_t b : sha.Final()) {
        std::snprintf(digit, sizeof digit, "%02x", b);
        hex += digit;
    }
    return hex;
}

}  // namespace

std::string Write(const std::vector<StorePurchase>& purchases) {
    json list = json::array();
    for (const StorePurchase& p : purchases)
        list.push_back({{"product", p.product}, {"orderId", p.orderId}, {"time", p.time}});
    return json{{"purchases", list}, {"check", Checksum(list)}}.dump();
}

std::optional<std::vector<StorePurchase>> Parse(const std::string& text) {
    // With exceptions off, text that is not JSON gives a discarded value, which is no object and
    // so fails the next test.
    const json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object() || !doc.contains("purchases") || !doc["purchases"].is_array() ||
        !doc.contains("check") || !doc["check"].is_string())
        return std::nullopt;
    if (doc["check"].get<std::string>() != Checksum(doc["purchases"])) return std::nullopt;
    std::vector<StorePurchase> purchases;
    for (const json& p : doc["purchases"]) {
        // One bad entry rejects the whole list. The tests come before the reads because operator[]
        // on a const object needs the key to exist, and get<std::string>() throws on another type.
        if (!p.is_object()) return std::nullopt;
        for (const char* key : {"product", "orderId", "time"})
            if (!p.contains(key) || !p[key].is_string()) return std::nullopt;
        purchases.push_back({p["product"].get<std::string>(), p["orderId"].get<std::string>(),
                             p["time"].get<std::string>()});
    }
    return purchases;
}

Read Load(const std::string& path) {
    Read out;
    const engine::ReadResult file = engine::ReadFileLimited(path, MaxBytes);
    switch (file.status) {
        case engine::ReadStatus::Missing:
            out.status = Read::Status::Missing;
            return out;
        case engine::ReadStatus::Failed:
            // The disk failed, not the file: whatever it holds stays where it is.
            out.status = Read::Status::Unreadable;
            out.error = engine::DescribeReadError(file);
            return out;
        case engine::ReadStatus::Ok:
            if (auto purchases = Parse(file.content)) {
                out.status = Read::Status::Ok;
                out.purchases = std::move(*purchases);
                return out;
            }
            [[fallthrough]];
        default:
            out.status = Read::Status::Damaged;
            return out;
    }
}

bool Save(const std::string& path, const std::vector<StorePurchase>& purchases,
          const std::string& what) {
    std::error_code ignored;
    // The error is dropped because a folder that could not be made shows up as the failed write
    // below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    const bool kept = engine::ReplaceFileAtomically(path, Write(purchases));
    if (!kept) engine::Log::Error(what + ": cannot write " + path);
    return kept;
}

bool MoveAside(const std::string& path, const std::string& what) {
    std::string target = path + ".damaged";
    bool moved = engine::RenameWithoutReplacing(path, target);
    // With `.damaged` taken, the names tried are `.damaged-2` to `.damaged-100`, and the first
    // rename that succeeds ends the loop.
    for (int n = 2; !moved && n <= 100; ++n) {
        target = path + ".damaged-" + std::to_string(n);
        moved = engine::RenameWithoutReplacing(path, target);
    }
    if (moved)
        engine::Log::Warning(what + ": " + path + " could not be read; it was moved to " + target);
    else
        engine::Log::Error(what + ": " + path + " could not be read, nor moved aside");
    return moved;
}

bool Holds(const std::vector<StorePurchase>& purchases, const std::string& product) {
    return std::any_of(purchases.begin(), purchases.end(),
                       [&](const StorePurchase& p) { return p.product == product; });
}

}  // namespace sdk::PurchaseFile
