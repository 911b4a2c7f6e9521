#pragma once
// Keeps the virtual cameras and brains that are enabled and runs the brains in the camera-rig
// stage (after LateUpdate, so follow targets have moved for the frame).
#include <vector>

#include "engine/Object.h"
#include "engine/World.h"

namespace engine {

class VirtualCamera;
class CameraBrain;

class RigSystem : public System {
  public:
    void Add(VirtualCamera* camera);
    void Add(CameraBrain* brain);
    void Remove(CameraBrain* brain);
    // Enabled virtual cameras on active objects, in creation order.
    std::vector<VirtualCamera*> LiveCameras() const;

    unsigned Stages() const override { return StageBit(Stage::CameraRig); }
    void OnStage(Stage stage, World& world) override;
    void OnWorldShutdown(World& world) override;

  private:
    mutable std::vector<Ref<VirtualCamera>> _cameras;
    std::vector<Ref<CameraBrain>> _brains;
    std::vector<Ref<CameraBrain>> _snapshot;  // this frame's, while stepping
    uint64_t _stamps = 0;
    friend class VirtualCamera;
};

}  // namespace engine
