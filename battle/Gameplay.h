#pragma once
// The battle scene's root and the hub of one level: the drawing phase, the change to the duel,
// the duel buttons, two measures the warriors use, and the result. The live one is reachable
// through Instance(); warriors, fighters and thrown weapons find the battle that way.
#include <functional>
#include <vector>

#include "battle/Need.h"
#include "core/LevelAnnouncer.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/sequence/Sequence.h"
#include "scenes/Scene.h"

namespace engine {
class GameObject;
class Camera;
class LineRenderer;
class Button;
class Image;
class Text;
}  // namespace engine

namespace Kelvarro {

class CameraController;
class Player;
class Enemy;

class Gameplay : public Scene {
  public:
    // Authored.
    int weaponIndex = 0;                         // the player's weapon when the duel begins
    engine::Ref<engine::GameObject> drawRegion;  // strokes are its children; hidden for the duel
    engine::Ref<engine::GameObject> warRegion;   // the arena; hidden while drawing
    engine::Ref<engine::Camera> m_Camera;  // orthographic; turns the pointer into world points
    engine::Ref<engine::LineRenderer> linePrefab;  // template of one stroke, two positions
    engine::Ref<CameraController> cameraController;
    engine::Ref<engine::Camera> shapeCamera;  // captures the drawing; off while drawing
    engine::Ref<engine::Button> refreshButton;
    engine::Ref<engine::Button> settingButton;
    engine::Ref<engine::Button> eraseButton;
    engine::Ref<engine::Button> fightButton;
    engine::Ref<engine::Image> inkFillImage;  // the ink gauge, a filled image
    engine::Ref<engine::Image> hintImage;
    engine::Ref<Player> player;
    engine::Ref<Enemy> enemy;
    engine::Ref<engine::Button> throwButton;
    engine::Ref<engine::Button> attackButton;
    engine::Ref<engine::Text> resultText;
    engine::Ref<engine::GameObject> midpoint;  // kept between the two warriors
    engine::Ref<engine::Button> nextButton;
    engine::Ref<engine::Button> replayButton;
    // What a result changes elsewhere (the coins, the player's level) is wired by the scene:
    // `listener` hears this battle's end announcement, with true for a win.
    void OnLevelEnd(std::function<void(bool won)> listener);

    // Run-time state.
    engine::Ref<engine::LineRenderer> m_LineRenderer;  // the newest stroke
    std::vector<engine::Vector2> points;               // the newest stroke's points
    bool m_Played = false;                             // the level is running
    bool m_Touched = false;                            // a stroke is in progress
    float m_Ink = 1;                                   // 1 full, 0 empty

    // The drawing area, in world units around the origin: a stroke starts inside the press
    // bound and grows inside the drawing bound; a new point needs more than the minimum step.
    static constexpr float AreaHalfWidth = 2;
    static constexpr float PressHalfHeight = 4;
    static constexpr float DrawHalfHeight = 3;
    static constexpr float MinStep = 0.1f;
    static constexpr float InkPerSecond = 0.5f;

    // The live battle, or none.
    static Gameplay* Instance() { return s_Instance.Get(); }

    bool IsStartWar() const { return _isStartWar; }
    void SetIsStartWar(bool value) { _isStartWar = value; }
    CameraController* GetCameraController() const;
    bool IsReadyForWar() const { return m_Played && _isStartWar; }

    // Button handlers of the drawing phase.
    void OnClickRefresh();
    void OnClickErase();
    void OnClickSetting() {}

    // The duel buttons' enabled states; a disabled button stays on screen and ignores presses.
    void IsActiveAttackButton(bool isActive);
    void IsActiveThrowButton(bool isActive);

    // For the warriors.
    void EnemyAttack();
    float DistancePlayerToEnemy() const;
    void CaculateMidpointPosition(engine::Vector3 v1, engine::Vector3 v2);

    // ---- change to war and result (GameplayWar.cpp) ----
    // Starts the change to war, once a level.
    void OnClickFight();
    bool FightPressed() const { return _fightPressed; }
    engine::Sequence IE_ChangeToWar();
    void OnClickAttack();
    void OnClickThrow();
    void Win();
    void Lose();
    void DisableButton();
    void Restart();
    // ---- end of change to war and result ----

    // Engine steps: registration, the scene start and the drawing step.
    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    // A missing authored reference ends the operation with an error line naming the field.
    template <class T>
    static T* Need(const engine::Ref<T>& ref, const char* field) {
        return Kelvarro::Need(ref, "Gameplay", field);
    }

    void StartWithDraw();
    // The level's start, fight and end, each told once (core/LevelAnnouncer.h): the battle
    // keeps to itself, and what a level changes elsewhere listens there.
    void Announce(LevelMoment moment, bool won = false);
    void CreateLine();
    void UpdateLine(engine::Vector2 point);
    engine::Vector2 PointerWorldPoint() const;
    void ShowInk();

    bool _isStartWar = false;
    bool _fightPressed = false;  // the fight button has been pressed this level
    static inline engine::Ref<Gameplay> s_Instance;
};

}  // namespace Kelvarro
