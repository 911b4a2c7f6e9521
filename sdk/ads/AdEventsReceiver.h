#pragma once
// The engine-side end of the ad simulator: every frame it moves the SDK's time on, hands the
// game the events that happened, and turns a pointer press on the close control or the banner
// into the SDK's own press.
#include "engine/Component.h"

namespace sdk {

class AdSimulator;

class AdEventsReceiver : public engine::Component {
  public:
    explicit AdEventsReceiver(AdSimulator* simulator) : _simulator(simulator) {}
    void Update() override;
    void Detach() { _simulator = nullptr; }

  private:
    AdSimulator* _simulator;
};

}  // namespace sdk
