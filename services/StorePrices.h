#pragma once
// What the store stand-in sells and at what price, from assets/store.json: each product with the
// price the player reads ("$1.99") and the same as a number in millionths of its currency's unit,
// which is what a phone store hands a game and what the studio's revenue figures add up.
#include <optional>
#include <string>
#include <vector>

#include "sdk/store/Store.h"

namespace Kelvarro::StorePrices {

inline constexpr size_t MaxFileBytes = 1 << 20;

// store.json in the assets folder.
std::string Path();
// Nothing when the file at `path` can be used; else one line naming the file, the product and
// what is wrong. Each path is read once, as the other assets are (engine::AssetCache).
std::optional<std::string> Check(const std::string& path);
// The products of the file at `path`; none when Check refuses it.
std::optional<std::vector<sdk::StoreProduct>> Load(const std::string& path);

}  // namespace Kelvarro::StorePrices
