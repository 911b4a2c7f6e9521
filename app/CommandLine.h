#pragma once
// The program's command line: every flag, its limits and what it is refused with. A usage error
// is one readable line and exit status 2; `--help` and `--version` print and end with 0.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Options.h"

namespace Kelvarro {

struct CommandLine {
    Options options;
    // 2 for a usage error (`error` holds its line), 0 after --help or --version (`output`
    // holds what to print), -1 to go on and run.
    int exitCode = -1;
    std::string output;
    std::string error;
};

// `arguments` without the program's name. In a browser's page (`inPage`) the flags that have no
// meaning there (no terminal, no window of its own, no files of the player's) are usage errors.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments, bool inPage = false);

// The program's one reader of whole numbers: plain decimal digits only (no blanks, no sign),
// from `low` to `high`; nothing for anything else.
std::optional<uint64_t> ReadWholeNumber(std::string_view text, uint64_t low, uint64_t high);
// Reads "WxH" (for example "540x960"), each side a whole number from 64 to 16384.
bool ParseWindowSize(const std::string& text, int* width, int* height);

// A bad token as an error line quotes it: at most a short prefix (longer for file names),
// control bytes shown as '?'.
std::string QuoteToken(std::string_view token, size_t longest = 24);

// The most frames a run may ask for: a day of game time at `fps` frames a second. The game's
// real-time clock (float seconds) still tells one frame from the next well beyond that.
int64_t MaxFrames(int fps);
constexpr int MaxLevels = 1000000;

// The version and the commit the program was built from ("unknown" outside a git checkout).
std::string VersionLine();

}  // namespace Kelvarro
