#pragma once
// The authored scenes, built in code and registered with the engine by name.
namespace engine {
class World;
}

namespace Kelvarro::Content {

void RegisterScenes(engine::World& world);
void BuildGameManagerScene();
void BuildGameplayScene();
void BuildSettingsScene();
void BuildShopScene();

}  // namespace Kelvarro::Content
