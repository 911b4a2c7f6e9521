#pragma once
// The program's command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kelvarro {

struct Options {
    bool headless = false;
    std::optional<int64_t> frames;
    int fps = 60;
    bool trace = false;
    std::string dataDir;
    std::optional<uint64_t> seed;
    bool randomPlay = false;
    std::string script;  // `--script FILE`: timed input to replay
    // `kelvarro profile show|reset`
    std::string profileVerb;
};

}  // namespace Kelvarro
