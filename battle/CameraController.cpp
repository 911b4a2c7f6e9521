#include "battle/CameraController.h"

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
    // Each kick writes on its own; overlapping kicks do not cancel one another.
    engine::Tweens::To(from, from + fovChange, KickDuration, [target](float fov) {
        if (target) target->fieldOfView = fov;
    })->SetTarget(*camera);
}

void CameraController::DisableActionCamera() {
    if (engine::VirtualCamera* camera = actionCamera.Get()) camera->lookAt.Reset();
}

void CameraController::Update() {
    engine::VirtualCamera* camera = actionCamera.Get();
    if (!camera) return;
    float step = DriftSpeed * engine::Time::DeltaTime();
    if (camera->fieldOfView < MinFov) camera->fieldOfView += step;
    if (camera->fieldOfView > MaxFov) camera->fieldOfView -= step;
}

}  // namespace Kelvarro
