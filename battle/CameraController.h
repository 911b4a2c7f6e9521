#pragma once
// Chooses which of the duel's three virtual cameras is live (overview, zoom or action), kicks
// the action camera's field of view on attacks and throws, and lets it drift back into the
// band from 60 to 65 degrees.
#include "engine/Component.h"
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

    static constexpr int LivePriority = 10;
    static constexpr int StandbyPriority = 9;
    static constexpr float MinFov = 60;
    static constexpr float MaxFov = 65;
    static constexpr float DriftSpeed = 5;  // degrees per second
    static constexpr float KickDuration = 1.5f;

    void ActiveOverviewCam();
    void ActiveZoomCamera();
    void ActiveActionCamera();
    // A kick of the action camera's field of view by `fovChange` degrees over 1.5 s.
    void Effect(float fovChange);
    // The action camera stops aiming at its target.
    void DisableActionCamera();

    void Update() override;

  private:
    void MakeLive(engine::VirtualCamera* camera);
};

}  // namespace Kelvarro
