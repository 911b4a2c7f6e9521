#pragma once
// A camera position the rig can show: where a real camera would stand and how it would look.
// It stands at its follow target plus `followOffset` (or where its node is, without a target)
// and turns to its look-at target plus `lookAtOffset` (or keeps its node's rotation, without one).
// The rig's brain shows the live virtual camera with the highest priority; its node is moved to the
// pose it computes every frame, so clearing the look-at target leaves the camera aimed where it
// was.
#include <memory>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

struct CameraPose {
    Vector3 position;
    Quaternion rotation;
    float fieldOfView = 60;
};

class VirtualCamera : public Component {
  public:
    int priority = 10;
    Ref<GameObject> follow;
    Ref<GameObject> lookAt;
    Vector3 followOffset{0, 0, -10};
    // Aims at this point relative to the look-at target (a chest rather than the feet).
    Vector3 lookAtOffset{};
    float fieldOfView = 60;  // vertical, degrees

    int Priority() const { return priority; }
    void SetPriority(int value) { priority = value; }
    // The pose right now, after following and aiming; also written into the node.
    CameraPose UpdatePose();
    CameraPose Pose() const;
    // Enabled on an active object.
    bool IsLive() const { return IsActiveAndEnabled(); }
    uint64_t ActivationStamp() const { return _stamp; }

    void OnEnable() override;
    std::unique_ptr<Component> Clone() const override;

  private:
    uint64_t _stamp = 0;
};

}  // namespace engine
