#pragma once
// A behaviour attached to a GameObject. The world calls the lifecycle steps in creation order.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Object.h"

namespace engine {

class GameObject;
class Transform;
class Collider;

class Component : public Object {
  public:
    Component() = default;
    ~Component() override;
    // A copy is detached: it belongs to no object until it is attached, and has run no step.
    Component(const Component& other) : Object(other), _enabled(other._enabled) {}
    Component& operator=(const Component&) = delete;

    GameObject& GetGameObject() const { return *_gameObject; }
    bool Attached() const { return _gameObject != nullptr; }
    Transform& GetTransform() const;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;

    // Lifecycle steps, as the world delivers them.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    // The base steps do nothing; the first call marks the component so the world stops asking.
    virtual void Update() { _idleSteps |= IdleUpdate; }
    virtual void LateUpdate() { _idleSteps |= IdleLateUpdate; }
    virtual void FixedUpdate() { _idleSteps |= IdleFixedUpdate; }
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}

    // A copy for Instantiate; components that a template may carry override this.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }

    bool HasStarted() const { return _started; }
    uint64_t CreationOrder() const { return _order; }

  private:
    friend class GameObject;
    friend class World;
    friend class DestructionSweep;
    GameObject* _gameObject = nullptr;
    uint64_t _order = 0;
    bool _enabled = true;
    bool _awoken = false;
    bool _enabledState = false;  // OnEnable delivered and OnDisable not yet
    bool _started = false;
    bool _startQueued = false;
    enum : uint8_t { IdleUpdate = 1, IdleLateUpdate = 2, IdleFixedUpdate = 4 };
    uint8_t _idleSteps = 0;  // steps this component's class does not have
};

}  // namespace engine
