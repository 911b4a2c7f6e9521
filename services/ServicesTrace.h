#pragma once
// What `--trace` shows of monetisation and telemetry: one reader per key. Reading never creates
// a manager that does not exist yet.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace Kelvarro {

using TraceReader = std::function<nlohmann::json()>;
// adsState, interstitialState, rewarded (the video under way or null), bannerShown,
// configState, analyticsQueued, paused (what pauses the game now: "focus", "advertisement",
// "popup", "menu"; empty while it plays), and the profile's playCount, coins, skin and vip.
std::vector<std::pair<std::string, TraceReader>> ServicesTraceKeys();

}  // namespace Kelvarro
