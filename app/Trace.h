#pragma once
// `--trace`: one JSON object per line on standard output for each frame on which anything a
// tester follows changed. Modules add their keys once; every key is read each frame.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace Kelvarro {

class Trace {
  public:
    using Reader = std::function<nlohmann::json()>;
    // Keys print in the order they were added, after frame, time and realtime.
    static void AddKey(std::string name, Reader read);
    static void Clear();
    static std::vector<std::string> KeyNames();
    // This frame's line, or nothing when no key changed since the last line.
    static std::optional<std::string> Sample(int64_t frame, double gameTime, float realTime);
    // This frame's whole line, every key, changed or not (`--control`). Leaves Sample's memory
    // of the last line as it is.
    static std::string Line(int64_t frame, double gameTime, float realTime);
};

}  // namespace Kelvarro
