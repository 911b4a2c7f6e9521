#pragma once
// Sits on the rendering camera and drives it from the virtual cameras: every frame, in the
// camera-rig stage, it picks the live virtual camera with the highest priority (ties go to
// the one enabled most recently) and copies its pose and field of view into the camera. When
// the choice changes it blends from where the camera was to the new one over `blendTime`
// seconds of game time with an ease in and out; a change in the middle of a blend blends on
// from the pose the camera has reached.
#include <memory>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/rig/VirtualCamera.h"

namespace engine {

class Camera;

class CameraBrain : public Component {
  public:
    float blendTime = 1;  // seconds; 0 cuts

    VirtualCamera* ActiveVirtualCamera() const { return _live.Get(); }
    bool IsBlending() const { return _blending; }
    // 0 at the start of a blend, 1 at its end (and when not blending).
    float BlendProgress() const;
    // One step; the rig stage calls it with the frame's game time.
    void Step(float dt);

    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Component> Clone() const override;

  private:
    VirtualCamera* ChooseLive() const;
    void Apply(const CameraPose& pose);

    Ref<VirtualCamera> _live;
    CameraPose _from;
    float _elapsed = 0;
    bool _blending = false;
};

}  // namespace engine
