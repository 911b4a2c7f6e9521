#include "content/Content.h"
#include "core/GameManager.h"
#include "engine/GameObject.h"
#include "scenes/SceneManager.h"

namespace Kelvarro::Content {

// The first scene: the boot component and the scene manager with its overlays.
void BuildGameManagerScene() {
    engine::GameObject* root = engine::GameObject::Create("GameManager");
    root->AddComponent<GameManager>();
    engine::GameObject* managerObject = engine::GameObject::Create("SceneManager");
    managerObject->AddComponent<SceneManager>();
}

}  // namespace Kelvarro::Content
