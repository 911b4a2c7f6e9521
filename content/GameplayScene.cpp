#include "battle/Gameplay.h"
#include "content/Content.h"
#include "engine/GameObject.h"

namespace Kelvarro::Content {

// The battle scene: its root carries the Gameplay component.
void BuildGameplayScene() {
    engine::GameObject* root = engine::GameObject::Create("Gameplay");
    root->AddComponent<Gameplay>();
}

}  // namespace Kelvarro::Content
