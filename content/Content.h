#pragma once
// The authored content's table of contents: the scenes, built in code and registered with the
// engine by name, and what the content expects to find (the sound clips the battle plays, files
// under Sounds/ in the assets folder, and the names of the buttons a script may click).
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace Kelvarro::Content {

void RegisterScenes(engine::World& world);
void BuildGameManagerScene();
void BuildGameplayScene();
void BuildSettingsScene();
void BuildShopScene();

// The keys the battle plays, each a file Sounds/<key>.wav among the assets.
const std::vector<std::string>& SoundKeys();
// Every button of the game's scenes, by object name; the shop's buy:<Name> and select:<Name>
// come from the skin catalogue, when it can be read.
std::vector<std::string> ButtonNames();

}  // namespace Kelvarro::Content
