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
    bool fixedStep = false;  // window runs: a manual clock, 1 / fps a frame, no pacing
    bool trace = false;
    std::string dataDir;
    std::optional<uint64_t> seed;
    bool randomPlay = false;
    std::string script;  // `--script FILE`: timed input to replay
    bool autoplay = false;
    bool control = false;  // `--control`: play from standard input, the whole state out a frame
    std::optional<int> levels;
    double adFill = 1.0;
    double storeDecline = 0.0;  // `--store-decline F`
    bool adsDemo = false;
    int windowWidth = 540;  // `--window WxH`
    int windowHeight = 960;
    bool fullscreen = false;
    std::string screenshot;
    // `--config-url`, `--analytics-url`: none given means the build's default; empty, local only.
    std::optional<std::string> configUrl, analyticsUrl;
    // `kelvarro profile show|reset`
    std::string profileVerb;
};

}  // namespace Kelvarro
