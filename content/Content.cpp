/*
 * Binds four scene names to the builders that fill them; the scene handed to each callback goes
 * unused, as the builders take no arguments.
 */
#include "content/Content.h"

#include "engine/World.h"

namespace Kelvarro::Content {

void RegisterScenes(engine::World& world) {
    world.RegisterScene("GameManager", [](engine::Scene&) { BuildGameManagerScene(); });
    world.RegisterScene("Gameplay", [](engine::Scene&) { BuildGameplayScene(); });
    world.RegisterScene("Settings", [](engine::Scene&) { BuildSettingsScene(); });
    world.RegisterScene("Shop", [](engine::Scene&) { BuildShopScene(); });
}

}  // namespace Kelvarro::Content
