#pragma once
// `kelvarro profile show|reset`: look at or remove the save file without starting the game.
#include <string>

namespace Kelvarro::App {

// "show" prints the save file's record as compact JSON on standard output and returns 0; a
// missing, damaged or foreign file is one line on standard error and 1, and nothing changes.
// "reset" says what it removes, removes the save file and returns 0 (1 when it cannot).
// `dataDir` empty means the persistent data folder. Any other verb: a line on standard error, 2.
int RunProfileCommand(const std::string& verb, const std::string& dataDir);

}  // namespace Kelvarro::App
