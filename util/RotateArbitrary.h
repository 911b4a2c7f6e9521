#pragma once
// Spins its object about its local axes at `speed` degrees per second, on the smoothed frame
// time.
#include "engine/Component.h"
#include "engine/ComponentCopy.h"
#include "engine/Math.h"

namespace Kelvarro {

class RotateArbitrary : public engine::Component, public engine::CopiesMembers<RotateArbitrary> {
  public:
    engine::Vector3 speed;
    auto DeclaredMembers() { return std::tie(speed); }

    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override;
};

}  // namespace Kelvarro
