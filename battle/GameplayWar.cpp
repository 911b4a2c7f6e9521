// The change from the drawing to the duel, the duel buttons and the level's result.
#include <any>

#include "battle/CameraController.h"
#include "battle/Gameplay.h"
#include "battle/Player.h"
#include "engine/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "scenes/SceneID.h"
#include "scenes/SceneManager.h"

namespace Kelvarro {

void Gameplay::OnClickFight() {
    engine::StartSequence(*this, IE_ChangeToWar());
}

engine::Sequence Gameplay::IE_ChangeToWar() {
    // Capture: the shape camera draws the strokes into the picture the player's quad shows.
    shapeCamera->GetGameObject().SetActive(true);
    co_await engine::WaitSeconds(0.1f);

    drawRegion->SetActive(false);
    warRegion->SetActive(true);

    // Exactly one run-time handler per duel button, however often this runs.
    throwButton->onClick.RemoveAllListeners();
    attackButton->onClick.RemoveAllListeners();
    throwButton->onClick.AddListener([this] { OnClickThrow(); });
    attackButton->onClick.AddListener([this] { OnClickAttack(); });
    IsActiveThrowButton(false);
    IsActiveAttackButton(false);

    cameraController->ActiveOverviewCam();

    // The overview lasts 2 s of real time whatever the game's speed; the flight then runs on
    // game time. Both end quietly if the battle goes away first.
    engine::Ref<Gameplay> self(this);
    engine::Tweens::DelayedCall(2.0f, [self] {
        if (!self) return;
        self->cameraController->ActiveZoomCamera();
        self->player->Show();
        self->player->ShapeJoinBody([self] {
            if (!self) return;
            self->cameraController->ActiveActionCamera();
            self->player->EquipWeapon(self->weaponIndex);
            self->SetIsStartWar(true);
            self->IsActiveThrowButton(true);
            self->IsActiveAttackButton(true);
        });
    })->SetTarget(*this);
}

void Gameplay::OnClickAttack() {
    player->Attack();
}

void Gameplay::OnClickThrow() {
    player->Throw();
}

// A level ends once: the first death decides it. A later death (the other warrior falling into
// a region afterwards) finds the level over and leaves the result as it is.
void Gameplay::Win() {
    if (!m_Played) return;
    DisableButton();
    m_Played = false;
    nextButton->GetGameObject().SetActive(true);
    resultText->text = "Level Compelete!";
    cameraController->ActiveZoomCamera();
}

void Gameplay::Lose() {
    if (!m_Played) return;
    DisableButton();
    cameraController->DisableActionCamera();
    m_Played = false;
    replayButton->GetGameObject().SetActive(true);
    resultText->text = "Level Failed!";
}

void Gameplay::DisableButton() {
    attackButton->GetGameObject().SetActive(false);
    throwButton->GetGameObject().SetActive(false);
}

void Gameplay::Restart() {
    if (SceneManager* manager = SceneManager::Instance())
        manager->ReloadScene(SceneID::Gameplay, std::any{});
}

}  // namespace Kelvarro
