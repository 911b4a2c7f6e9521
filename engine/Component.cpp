/*
 * The parts of a component that need its object or the world: it runs only while its own flag and
 * its object's hierarchy both allow it.
 */
#include "engine/Component.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace engine {

Component::~Component() = default;

Transform& Component::GetTransform() const {
    return _gameObject->GetTransform();
}

bool Component::IsActiveAndEnabled() const {
    return _enabled && _gameObject && _gameObject->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    // Stored before the world is told, so IsActiveAndEnabled already answers for the new state.
    _enabled = enabled;
    if (!_gameObject) return;  // not attached yet (a copy being made)
    World& world = World::Current();
    if (enabled) {
        if (_gameObject->ActiveInHierarchy()) world.ActivateComponent(this);
    } else {
        world.DeactivateComponent(this);
    }
}

}  // namespace engine
