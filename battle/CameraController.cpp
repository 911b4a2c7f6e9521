#include "battle/CameraController.h"

#include <algorithm>
#include <cmath>

#include "battle/Gameplay.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/rig/VirtualCamera.h"
#include "engine/tween/Tweens.h"

namespace Kelvarro {

void CameraController::MakeLive(engine::VirtualCamera* camera) {
    for (engine::VirtualCamera* c : {overviewCamera.Get(), zoomCamera.Get(), actionCamera.Get()})
        if (c) c->SetPriority(StandbyPriority);
    if (!camera) {
        engine::Log::Error("CameraController: the camera to make live is missing");
        return;
    }
    camera->SetPriority(LivePriority);
}

void CameraController::ActiveOverviewCam() {
    MakeLive(overviewCamera.Get());
}
void CameraController::ActiveZoomCamera() {
    MakeLive(zoomCamera.Get());
}
void CameraController::ActiveActionCamera() {
    MakeLive(actionCamera.Get());
}

void CameraController::Effect(float fovChange) {
    engine::VirtualCamera* camera = actionCamera.Get();
    if (!camera) {
        engine::Log::Error("CameraController: no action camera for the kick");
        return;
    }
    float from = camera->fieldOfView;
    engine::Ref<engine::VirtualCamera> target(camera);
    // Each kick writes on its own; overlapping kicks do not cancel one another. What it writes
    // stays in range, so a kick from the edge holds the field of view there.
    engine::Tweens::To(from, from + fovChange, KickDuration, [target](float fov) {
        if (target) target->fieldOfView = engine::Mathf::Clamp(fov, LowestFov, HighestFov);
    })->SetTarget(*camera);
}

void CameraController::DisableActionCamera() {
    if (engine::VirtualCamera* camera = actionCamera.Get()) camera->lookAt.Reset();
}

void CameraController::Shake() {
    engine::VirtualCamera* camera = actionCamera.Get();
    if (!camera) return;
    if (!IsShaking()) {
        _restFollowOffset = camera->followOffset;
        _restLookAtOffset = camera->lookAtOffset;
    }
    _shakeLeft = ShakeDuration;
}

void CameraController::StepShake(engine::VirtualCamera& camera, float dt) {
    _shakeLeft -= dt;
    engine::Vector3 offset{};
    if (_shakeLeft > 0) {
        // Two sines of unrelated frequencies, fading out: the same shake every time.
        float elapsed = ShakeDuration - _shakeLeft;
        float fade = _shakeLeft / ShakeDuration;
        offset = engine::Vector3{std::sin(elapsed * 71.0f), std::sin(elapsed * 53.0f + 1.3f), 0} *
                 (ShakeAmplitude * fade);
    } else {
        _shakeLeft = 0;
    }
    // Follow point and aim point move together, so the picture shifts without turning.
    camera.followOffset = _restFollowOffset + offset;
    camera.lookAtOffset = _restLookAtOffset + offset;
}

void CameraController::StepDolly(engine::VirtualCamera& camera) {
    const Gameplay* gameplay = Gameplay::Instance();
    if (dollyPerGap <= 0 || !gameplay || !gameplay->player || !gameplay->enemy) return;
    const float want = std::max(0.0f, gameplay->DistancePlayerToEnemy() - framedGap) * dollyPerGap;
    // Back along the view, away from the line; the moves that change the gap are smooth already.
    const float delta = want - _dolly;
    _dolly = want;
    camera.followOffset.z -= delta;
    _restFollowOffset.z -= delta;
}

void CameraController::Update() {
    engine::VirtualCamera* camera = actionCamera.Get();
    if (!camera) return;
    float dt = engine::Time::DeltaTime();
    StepDolly(*camera);
    if (IsShaking()) StepShake(*camera, dt);
    float step = DriftSpeed * dt;
    if (camera->fieldOfView < MinFov) camera->fieldOfView += step;
    if (camera->fieldOfView > MaxFov) camera->fieldOfView -= step;
    camera->fieldOfView = engine::Mathf::Clamp(camera->fieldOfView, LowestFov, HighestFov);
}

}  // namespace Kelvarro
