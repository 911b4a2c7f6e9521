#pragma once
// A burst of round particles: `Play` throws `burstCount` particles out of the node's position
// in random directions (within `spreadAngle` degrees of the node's up, 180 for every way) at
// `startSpeed`, each living `lifetime` seconds of game time, pulled down by `gravity`, fading
// and shrinking toward its end. Playing again restarts: the old particles vanish and a new
// burst begins. Directions come from the system's own seeded generator, so runs repeat.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

struct Particle {
    Vector3 position;
    Vector3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 0.1f;
    Color color;
    // 1 at birth, 0 at the end of life.
    float Remaining() const { return lifetime > 0 ? Mathf::Clamp01(1 - age / lifetime) : 0; }
};

class ParticleSystem : public Component {
  public:
    int burstCount = 20;
    float lifetime = 1;
    float startSpeed = 3;
    float speedVariation = 0.5f;  // each particle's speed is startSpeed x (1 +- this)
    float startSize = 0.15f;
    Color startColor = Color::White();
    Color endColor{1, 1, 1, 0};
    float spreadAngle = 180;  // degrees around the node's up
    float gravity = 0;        // world units per second squared, downward
    bool playOnAwake = false;
    uint32_t seed = 1;

    void Play();
    void Stop();  // the particles vanish at once
    bool IsPlaying() const { return !_particles.empty(); }
    int ParticleCount() const { return static_cast<int>(_particles.size()); }
    const std::vector<Particle>& Particles() const { return _particles; }
    int PlayCount() const { return _playCount; }
    // Advances the particles; the component's own frame step calls it with the frame's time.
    void Simulate(float dt);

    void Awake() override;
    void Update() override;
    std::unique_ptr<Component> Clone() const override;

  private:
    float NextRandom();  // 0..1
    std::vector<Particle> _particles;
    uint32_t _state = 0;
    int _playCount = 0;
};

}  // namespace engine
