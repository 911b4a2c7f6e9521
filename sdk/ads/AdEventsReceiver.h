#pragma once
// The engine-side end of the ad simulator: every frame it moves the SDK's time on, hands the
// game the events that happened and tells the world what the SDK covers; it hands the SDK the
// presses and keys first, so that what lands on the advertisement or the banner is theirs.
#include "engine/Component.h"

namespace engine {
class World;
}

namespace sdk {

class AdSimulator;

class AdEventsReceiver : public engine::Component {
  public:
    explicit AdEventsReceiver(AdSimulator* simulator) : _simulator(simulator) {}
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Detach() { _simulator = nullptr; }

  private:
    AdSimulator* _simulator;
    engine::World* _world = nullptr;
};

}  // namespace sdk
