/*
 * Advances the local Euler angles every frame and carries the speed over to clones.
 */
#include "util/RotateArbitrary.h"

#include "engine/GameObject.h"
#include "engine/Time.h"

namespace Kelvarro {

void RotateArbitrary::Update() {
    engine::Transform& t = GetTransform();
    // At speed 90 on one axis, a 0.02 s frame adds 1.8 degrees.
    t.SetLocalEulerAngles(t.LocalEulerAngles() + speed * engine::Time::SmoothDeltaTime());
}

std::unique_ptr<engine::Component> RotateArbitrary::Clone() const {
    auto copy = std::make_unique<RotateArbitrary>();
    copy->speed = speed;
    return copy;
}

}  // namespace Kelvarro
