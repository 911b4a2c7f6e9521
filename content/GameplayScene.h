#pragma once
// The battle scene, authored in code. Its root carries `Gameplay`; under it hang the drawing
// area (the drawing camera, the stroke template, the drawing UI), the shape camera with the
// picture it paints, and the arena (floor, the two warrior nodes on the x axis, the midpoint,
// the rendering camera with its rig brain and the overview, zoom and action cameras, the duel
// UI).
#include <memory>

namespace engine {
class GameObject;
class RenderTexture;
}  // namespace engine

namespace Kelvarro {
class Gameplay;
}

namespace Kelvarro::Content {

// What the duel's content hangs on; filled by BuildGameplayScene before AuthorDuel runs.
struct GameplayNodes {
    engine::GameObject* root = nullptr;
    Gameplay* gameplay = nullptr;
    engine::GameObject* warRegion = nullptr;
    engine::GameObject* playerNode = nullptr;  // at x < 0, facing +x
    engine::GameObject* enemyNode = nullptr;   // at x > 0, facing -x
    engine::GameObject* midpoint = nullptr;
    engine::GameObject* floor = nullptr;
    // The picture the shape camera paints of the drawing, for the player's quad to show.
    std::shared_ptr<engine::RenderTexture> shapePicture;
};

// Placement of the arena, in world units. The warriors start one sword's reach apart, so the
// first lunge of a level lands (a lunge is still under way at the blow).
struct ArenaLayout {
    static constexpr float PlayerX = -1.5f;
    static constexpr float EnemyX = 1.5f;
    static constexpr float FloorHalfLength = 7;
};

// The duel's side of the scene: the warriors' components, bodies and weapons, the dead regions
// and the player's quad. Runs while the scene is being built (GameplayWarriors.cpp).
void AuthorDuel(const GameplayNodes& nodes);

}  // namespace Kelvarro::Content
