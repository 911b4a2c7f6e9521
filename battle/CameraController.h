#pragma once
// Chooses which of the duel's three virtual cameras is live (overview, zoom or action), kicks
// the action camera's field of view on attacks and throws, lets it drift back into the band
// from 60 to 65 degrees, and shakes it a little when a hit lands.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {
class VirtualCamera;
}

namespace Kelvarro {

class CameraController : public engine::Component {
  public:
    // Authored.
    engine::Ref<engine::VirtualCamera> overviewCamera;
    engine::Ref<engine::VirtualCamera> zoomCamera;
    engine::Ref<engine::VirtualCamera> actionCamera;
    // Once the warriors stand farther apart than `framedGap`, the action camera steps back
    // `dollyPerGap` world units for each unit more, so a long push keeps both in the picture,
    // and the dead region behind the one in danger.
    float framedGap = 0;
    float dollyPerGap = 0;

    static constexpr int LivePriority = 10;
    static constexpr int StandbyPriority = 9;
    static constexpr float MinFov = 60;
    static constexpr float MaxFov = 65;
    static constexpr float DriftSpeed = 5;  // degrees per second
    static constexpr float KickDuration = 1.5f;
    // Kicks and the drift never take the field of view out of this range. Chained attacks
    // would otherwise narrow it by 5 degrees each, until the warriors leave the picture. One
    // kick from the band is never cut short. At the lowest, both warriors are in view, and so
    // is the dead region of a warrior one push from it while the two stand no farther apart
    // than at the start and one thrown hit; the dolly keeps that true farther apart (the tests
    // check the scene against this).
    static constexpr float LowestFov = 55;
    static constexpr float HighestFov = 70;
    // A landed hit's shake: the camera is moved (not turned) by up to this much, dying away.
    static constexpr float ShakeAmplitude = 0.12f;  // world units
    static constexpr float ShakeDuration = 0.25f;   // seconds of game time

    void ActiveOverviewCam();
    void ActiveZoomCamera();
    void ActiveActionCamera();
    // A kick of the action camera's field of view by `fovChange` degrees over 1.5 s.
    void Effect(float fovChange);
    // The action camera stops aiming at its target.
    void DisableActionCamera();
    // A small shake of the action camera; a shake during a shake starts it over.
    void Shake();
    bool IsShaking() const { return _shakeLeft > 0; }

    void Update() override;

  private:
    void MakeLive(engine::VirtualCamera* camera);
    void StepShake(engine::VirtualCamera& camera, float dt);

    void StepDolly(engine::VirtualCamera& camera);

    float _shakeLeft = 0;
    float _dolly = 0;  // how far the action camera stands back now
    // The action camera's own offsets, put back when the shake is over.
    engine::Vector3 _restFollowOffset, _restLookAtOffset;
};

}  // namespace Kelvarro
