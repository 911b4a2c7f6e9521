#pragma once
// Where the game's read-only assets are, and whether every file the game needs is there. The
// program looks, in this order, in KELVARRO_ASSETS when it is set; in the folder "assets"
// beside the program itself (a build folder); in the install's data folder, <prefix>/share/
// kelvarro, found from <prefix>/bin where the program sits. So the game runs from any folder.
#include <optional>
#include <string>
#include <vector>

namespace Kelvarro::Assets {

struct Location {
    std::string folder;              // empty when none of the places holds the assets
    std::vector<std::string> tried;  // the places looked at, in order
    bool fromEnvironment = false;    // KELVARRO_ASSETS named it
};

// The program's own file (/proc/self/exe), empty where the system does not say.
std::string ProgramPath();
// `environment` is KELVARRO_ASSETS (null or empty when unset); `program` the program's path.
Location Find(const char* environment, const std::string& program);

// Reads every file the game needs from `folder` (the weapon records, each sound clip) and
// checks it. Nothing when all are fine; otherwise one line naming the file and what to do.
std::optional<std::string> Check(const std::string& folder, bool fromEnvironment = false);
// The line for a search that found nothing.
std::string NotFound(const Location& location);

}  // namespace Kelvarro::Assets
