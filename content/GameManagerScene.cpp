#include "content/Content.h"
#include "content/GameplaySceneHud.h"
#include "content/Overlays.h"
#include "core/EventManager.h"
#include "core/GameManager.h"
#include "data/Preference.h"
#include "data/Profile.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "feedback/SoundManager.h"
#include "scenes/SceneManager.h"
#include "util/Screenshot.h"

namespace Kelvarro::Content {

// The first scene: the boot component and the scene manager with its overlays.
void BuildGameManagerScene() {
    engine::GameObject* root = engine::GameObject::Create("GameManager");
    root->AddComponent<GameManager>();
    // The player's data and the bus are read when the game starts, not on first use.
    engine::GameObject* data = engine::GameObject::Create("PlayerData");
    data->AddComponent<EventManager>();
    data->AddComponent<Preference>();
    data->AddComponent<Profile>();
    engine::GameObject* managerObject = engine::GameObject::Create("SceneManager");
    BuildOverlays(*managerObject->AddComponent<SceneManager>());
    // Sounds live in the first scene so that battle reloads never cut them off.
    auto* sound = engine::GameObject::Create("SoundManager")->AddComponent<SoundManager>();
    // The music is decoded here, with the start's other work, rather than in the first frame
    // of the drawing, where it would stall the picture for tens of milliseconds.
    sound->GetAudioClip(MusicStart::MusicKey);
    // A developer's picture of the screen on F12 (the duel never uses that key).
    auto* screenshot = engine::GameObject::Create("Screenshot")->AddComponent<Screenshot>();
    screenshot->FolderPath = engine::Application::PersistentDataPath() + "/screenshots";
    screenshot->captureKey = engine::KeyCode::F12;
}

}  // namespace Kelvarro::Content
