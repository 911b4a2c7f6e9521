#pragma once
// A trigger volume at an end of the arena: a warrior that enters it dies; a thrown weapon that
// falls into it is removed (the weapon sees to that itself).
#include "engine/Component.h"

namespace Kelvarro {

class DeadRegion : public engine::Component {
  public:
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace Kelvarro
