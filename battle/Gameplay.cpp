// The battle's hub: registration, the scene start, the drawing phase and the warriors' measures.
#include "battle/Gameplay.h"

#include <cmath>
#include <string>

#include "battle/CameraController.h"
#include "battle/Enemy.h"
#include "battle/Player.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "scenes/SceneManager.h"

namespace Kelvarro {

CameraController* Gameplay::GetCameraController() const {
    return cameraController.Get();
}

void Gameplay::Awake() {
    // An earlier battle's root that was destroyed no longer counts.
    if (!s_Instance) s_Instance = this;
}

void Gameplay::Start() {
    // Without a scene manager the level still starts; there is just no loading or splash screen to
    // hide.
    if (SceneManager* scenes = SceneManager::Instance()) {
        scenes->HideLoading();
        scenes->HideSplash();
    }
    // Opens Update() to drawing. The duel stays shut, as IsReadyForWar() also needs _isStartWar,
    // which the change to war sets at its end.
    m_Played = true;
    StartWithDraw();
    Announce(LevelMoment::Start);
}

// The announcer carries news of more than one kind, and possibly of another battle, so the
// listener is called just for an End that bears this battle's id. The id is copied into the
// handler, which then needs no pointer back here.
void Gameplay::OnLevelEnd(std::function<void(bool won)> listener) {
    LevelAnnouncer::Listen(
        *this, [battle = InstanceId(), listener = std::move(listener)](const LevelNews& news) {
            if (news.moment == LevelMoment::End && news.battle == battle) listener(news.won);
        });
}

void Gameplay::Announce(LevelMoment moment, bool won) {
    LevelAnnouncer::Announce({moment, InstanceId(), won});
}

// Sets the scene to its drawing state and wires the buttons. A missing reference stops it at that
// point, leaving what was already set in place and the later buttons unwired.
void Gameplay::StartWithDraw() {
    engine::Button* next = Need(nextButton, "nextButton");
    engine::Button* replay = Need(replayButton, "replayButton");
    if (!next || !replay) return;
    next->GetGameObject().SetActive(false);
    replay->GetGameObject().SetActive(false);
    // The handlers hold a Ref rather than `this`, so a press that comes after the battle is
    // destroyed does nothing.
    engine::Ref<Gameplay> self(this);
    next->onClick.AddListener([self] {
        if (self) self->Restart();
    });
    replay->onClick.AddListener([self] {
        if (self) self->Restart();
    });

    engine::GameObject* draw = Need(drawRegion, "drawRegion");
    engine::GameObject* war = Need(warRegion, "warRegion");
    engine::Camera* shape = Need(shapeCamera, "shapeCamera");
    if (!draw || !war || !shape) return;
    draw->SetActive(true);
    war->SetActive(false);
    shape->GetGameObject().SetActive(false);

    engine::Button* refresh = Need(refreshButton, "refreshButton");
    engine::Button* setting = Need(settingButton, "settingButton");
    engine::Button* erase = Need(eraseButton, "eraseButton");
    engine::Button* fight = Need(fightButton, "fightButton");
    if (!refresh || !setting || !erase || !fight) return;
    refresh->onClick.AddListener([self] {
        if (self) self->OnClickRefresh();
    });
    setting->onClick.AddListener([self] {
        if (self) self->OnClickSetting();
    });
    erase->onClick.AddListener([self] {
        if (self) self->OnClickErase();
    });
    fight->onClick.AddListener([self] {
        if (self) self->OnClickFight();
    });
}

engine::Vector2 Gameplay::PointerWorldPoint() const {
    engine::Camera* camera = Need(m_Camera, "m_Camera");
    if (!camera) return {};
    engine::Vector3 screen = engine::Input::MousePosition();
    screen.z = 0;
    engine::Vector3 world = camera->ScreenToWorldPoint(screen);
    return {world.x, world.y};
}

// One frame's step of drawing, in an order that matters: a press opens a stroke, a release closes
// it, and what remains may add one point. On the press frame the pointer still lies on the
// stroke's last point, so the step check ends there and no ink is spent.
void Gameplay::Update() {
    if (!m_Played) return;
    if (engine::Input::GetMouseButtonDown(0)) {
        const engine::Vector2 p = PointerWorldPoint();
        if (std::fabs(p.x) > AreaHalfWidth || std::fabs(p.y) > PressHalfHeight) return;
        m_Touched = true;
        CreateLine();
    }
    if (engine::Input::GetMouseButtonUp(0)) {
        m_Touched = false;
        return;
    }
    if (!m_Touched || m_Ink <= 0) return;
    const engine::Vector2 p = PointerWorldPoint();
    if (std::fabs(p.x) > AreaHalfWidth || std::fabs(p.y) > DrawHalfHeight) {
        m_Touched = false;  // the stroke is over; coming back does not resume it
        return;
    }
    // From (0, 0), a move to (0.05, 0) adds nothing. This comes before the ink is charged, so
    // holding still costs none.
    if (!points.empty() && engine::Vector2::Distance(p, points.back()) <= MinStep) return;

    // Ink is charged by the time of a frame that adds a point, not by length: a 0.02 s frame takes
    // 0.01, so a full gauge lasts about 100 such frames. The last charge may take m_Ink below 0,
    // which ShowInk() clamps for the gauge.
    m_Ink -= InkPerSecond * engine::Time::DeltaTime();
    ShowInk();
    UpdateLine(p);
}

// Strokes become children of drawRegion, so hiding it for the duel hides them, and StrokeEmblem
// looks for them there.
void Gameplay::CreateLine() {
    engine::LineRenderer* prefab = Need(linePrefab, "linePrefab");
    engine::GameObject* draw = Need(drawRegion, "drawRegion");
    if (!prefab || !draw) return;
    engine::GameObject* stroke =
        engine::Instantiate(prefab->GetGameObject(), &draw->GetTransform());
    // The template waits inactive in the scene so that it is never drawn nor erased.
    stroke->SetActive(true);
    engine::LineRenderer* line = stroke->GetComponent<engine::LineRenderer>();
    m_LineRenderer = line;

    points.clear();
    engine::Vector2 p = PointerWorldPoint();
    points.push_back(p);
    // The start is entered twice because a line needs two positions; a press without a move is
    // thus a stroke of no length.
    points.push_back(p);
    if (!line) return;
    // Makes sure indexes 0 and 1 exist before they are written.
    if (line->PositionCount() < 2) line->SetPositionCount(2);
    line->SetPosition(0, {points[0].x, points[0].y, 0});
    line->SetPosition(1, {points[1].x, points[1].y, 0});
}

void Gameplay::UpdateLine(engine::Vector2 point) {
    points.push_back(point);
    engine::LineRenderer* line = m_LineRenderer.Get();
    if (!line) return;  // the stroke was cleared under the finger
    // The count grows first, so that the new last index exists when the point is written to it.
    line->SetPositionCount(line->PositionCount() + 1);
    line->SetPosition(line->PositionCount() - 1, {point.x, point.y, 0});
}

void Gameplay::ShowInk() {
    if (engine::Image* gauge = Need(inkFillImage, "inkFillImage"))
        gauge->fillAmount = engine::Mathf::Clamp01(m_Ink);
}

// The search runs from this object and, without the flag for inactive objects, passes over the
// waiting template. Strokes are found as long as drawRegion lies below this object.
void Gameplay::OnClickRefresh() {
    for (engine::LineRenderer* line :
         GetGameObject().GetComponentsInChildren<engine::LineRenderer>())
        engine::Destroy(&line->GetGameObject());
    m_Ink = 1;
    ShowInk();
    if (engine::Image* hint = Need(hintImage, "hintImage")) hint->GetGameObject().SetActive(true);
}

void Gameplay::OnClickErase() {
    // The hint must be hidden after this call, since OnClickRefresh() shows it.
    OnClickRefresh();
    if (engine::Image* hint = Need(hintImage, "hintImage")) hint->GetGameObject().SetActive(false);
}

void Gameplay::IsActiveAttackButton(bool isActive) {
    if (engine::Button* button = Need(attackButton, "attackButton")) {
        button->SetEnabled(isActive);
        button->SetInteractable(isActive);  // so it also looks like it ignores presses
    }
}

void Gameplay::IsActiveThrowButton(bool isActive) {
    if (engine::Button* button = Need(throwButton, "throwButton")) {
        button->SetEnabled(isActive);
        button->SetInteractable(isActive);
    }
}

// Called from Enemy::Attack(): the battle passes the enemy its own XForward() as the change of
// position.
void Gameplay::EnemyAttack() {
    if (Enemy* e = Need(enemy, "enemy")) e->ChangePosition(e->XForward());
}

// A missing warrior gives 0, the same as two warriors on one spot.
float Gameplay::DistancePlayerToEnemy() const {
    Player* p = Need(player, "player");
    Enemy* e = Need(enemy, "enemy");
    if (!p || !e) return 0;
    return engine::Vector3::Distance(p->GetTransform().Position(), e->GetTransform().Position());
}

// Takes the mean on each axis: x of -2 and 4 puts the midpoint at 1.
void Gameplay::CaculateMidpointPosition(engine::Vector3 v1, engine::Vector3 v2) {
    if (engine::GameObject* mid = Need(midpoint, "midpoint"))
        mid->GetTransform().SetPosition((v1 + v2) / 2);
}

}  // namespace Kelvarro
