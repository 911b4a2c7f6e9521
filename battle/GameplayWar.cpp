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

// The fight button takes one press a level: a second press while the change to war runs would
// run it again and put a second weapon in the player's hand. Once pressed, it no longer takes
// presses and looks it.
void Gameplay::OnClickFight() {
    if (_fightPressed) return;
    _fightPressed = true;
    if (engine::Button* fight = fightButton.Get()) fight->SetInteractable(false);
    engine::StartSequence(*this, IE_ChangeToWar());
}

engine::Sequence Gameplay::IE_ChangeToWar() {
    // Capture: the shape camera draws the strokes into the picture the player's quad shows.
    engine::Camera* shape = Need(shapeCamera, "shapeCamera");
    if (!shape) co_return;
    shape->GetGameObject().SetActive(true);
    co_await engine::WaitSeconds(0.1f);

    engine::GameObject* draw = Need(drawRegion, "drawRegion");
    engine::GameObject* war = Need(warRegion, "warRegion");
    if (!draw || !war) co_return;
    draw->SetActive(false);
    war->SetActive(true);

    // Exactly one run-time handler per duel button, however often this runs.
    engine::Button* throwB = Need(throwButton, "throwButton");
    engine::Button* attackB = Need(attackButton, "attackButton");
    if (!throwB || !attackB) co_return;
    throwB->onClick.RemoveAllListeners();
    attackB->onClick.RemoveAllListeners();
    throwB->onClick.AddListener([this] { OnClickThrow(); });
    attackB->onClick.AddListener([this] { OnClickAttack(); });
    IsActiveThrowButton(false);
    IsActiveAttackButton(false);

    CameraController* cameras = Need(cameraController, "cameraController");
    if (!cameras) co_return;
    cameras->ActiveOverviewCam();

    // The overview lasts 2 s of real time whatever the game's speed; the flight then runs on
    // game time. Both end quietly if the battle goes away first.
    engine::Ref<Gameplay> self(this);
    engine::Tweens::DelayedCall(2.0f, [self] {
        if (!self) return;
        CameraController* cameras = Need(self->cameraController, "cameraController");
        Player* hero = Need(self->player, "player");
        if (!cameras || !hero) return;
        cameras->ActiveZoomCamera();
        hero->Show();
        hero->ShapeJoinBody([self] {
            if (!self) return;
            CameraController* cameras = Need(self->cameraController, "cameraController");
            Player* hero = Need(self->player, "player");
            if (!cameras || !hero) return;
            cameras->ActiveActionCamera();
            hero->EquipWeapon(self->weaponIndex);
            self->SetIsStartWar(true);
            self->IsActiveThrowButton(true);
            self->IsActiveAttackButton(true);
            self->Announce(LevelMoment::Fight);
        });
    })->SetTarget(*this);
}

void Gameplay::OnClickAttack() {
    if (Player* hero = Need(player, "player")) hero->Attack();
}

void Gameplay::OnClickThrow() {
    if (Player* hero = Need(player, "player")) hero->Throw();
}

// A level ends once: the first death decides it. A later death (the other warrior falling into
// a region afterwards) finds the level over and leaves the result as it is.
void Gameplay::Win() {
    if (!m_Played) return;
    DisableButton();
    m_Played = false;
    if (engine::Button* next = Need(nextButton, "nextButton"))
        next->GetGameObject().SetActive(true);
    if (engine::Text* text = Need(resultText, "resultText")) text->text = "Level Complete!";
    if (CameraController* cameras = Need(cameraController, "cameraController"))
        cameras->ActiveZoomCamera();
    Announce(LevelMoment::End, true);
}

void Gameplay::Lose() {
    if (!m_Played) return;
    DisableButton();
    if (CameraController* cameras = Need(cameraController, "cameraController"))
        cameras->DisableActionCamera();
    m_Played = false;
    if (engine::Button* replay = Need(replayButton, "replayButton"))
        replay->GetGameObject().SetActive(true);
    if (engine::Text* text = Need(resultText, "resultText")) text->text = "Level Failed!";
    Announce(LevelMoment::End, false);
}

void Gameplay::DisableButton() {
    if (engine::Button* attack = Need(attackButton, "attackButton"))
        attack->GetGameObject().SetActive(false);
    if (engine::Button* throwB = Need(throwButton, "throwButton"))
        throwB->GetGameObject().SetActive(false);
}

void Gameplay::Restart() {
    if (SceneManager* manager = SceneManager::Instance())
        manager->ReloadScene(SceneID::Gameplay, std::any{});
}

}  // namespace Kelvarro
