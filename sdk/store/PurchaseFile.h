#pragma once
// A list of purchases as a small JSON file with a checksum, the form both the store's own record
// of a player's purchases and the game's receipt are kept in:
//
//     {"purchases":[{"product":"no_ads","orderId":"SIM.1.2026-...","time":"2026-..."}],
//      "check":"<sha1 of the purchases' JSON>"}
//
// The checksum tells a file written whole from one cut short or changed on the disk; it is no
// protection against a player who edits it with care, which no file on the player's own machine
// could be.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "sdk/store/Store.h"

namespace sdk::PurchaseFile {

// Files above this size are not ours.
inline constexpr size_t MaxBytes = 64 * 1024;

std::string Write(const std::vector<StorePurchase>& purchases);
// Nothing when the text is not a whole, unchanged list.
std::optional<std::vector<StorePurchase>> Parse(const std::string& text);

// What a file at `path` holds.
struct Read {
    enum class Status { Ok, Missing, Damaged, Unreadable } status = Status::Missing;
    std::vector<StorePurchase> purchases;  // when Ok
    std::string error;                     // when Unreadable: the read failed, the file is kept
};
Read Load(const std::string& path);
// Writes the list over `path` at once (a temporary file beside it, renamed over it), making its
// folder when missing. False, with one error line naming `what`, when it could not.
bool Save(const std::string& path, const std::vector<StorePurchase>& purchases,
          const std::string& what);
// Moves a damaged file aside to `path.damaged` (or `.damaged-N` when that is taken), with one
// warning line naming `what`. False when it could not be moved.
bool MoveAside(const std::string& path, const std::string& what);

bool Holds(const std::vector<StorePurchase>& purchases, const std::string& product);

}  // namespace sdk::PurchaseFile
