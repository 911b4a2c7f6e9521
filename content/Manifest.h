#pragma once
// What the authored content expects to find: the sound clips the battle plays (files under
// Sounds/ in the assets folder), and the names of the buttons a script may click.
#include <string>
#include <vector>

namespace Kelvarro::Content {

// The keys the battle plays, each a file Sounds/<key>.wav among the assets.
const std::vector<std::string>& SoundKeys();
// Every button of the game's scenes, by object name; the shop's buy:<Name> and select:<Name>
// come from the skin catalogue, when it can be read.
std::vector<std::string> ButtonNames();

}  // namespace Kelvarro::Content
