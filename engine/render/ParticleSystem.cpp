/*
 * Keeps one burst of particles in a vector, filled by Play, advanced and thinned out by Simulate,
 * and emptied by Stop. Update feeds Simulate the frame's time. Randomness comes from a single
 * generator state that Awake seeds and Play does not reset, so a second burst differs from the
 * first, yet the whole sequence repeats for the same seed and calls.
 */
#include "engine/render/ParticleSystem.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"

namespace engine {

void ParticleSystem::Awake() {
    // Xorshift can never leave state 0, so a seed of 0 is replaced by 1.
    _state = seed ? seed : 1;
    if (playOnAwake) Play();
}

float ParticleSystem::NextRandom() {
    // xorshift32: small, fast and the same on every machine.
    if (_state == 0) _state = seed ? seed : 1;
    _state ^= _state << 13;
    _state ^= _state >> 17;
    _state ^= _state << 5;
    // The top 24 bits fit a float exactly, so the result can be 0 but stays below 1.
    return static_cast<float>(_state >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::Play() {
    ++_playCount;
    _particles.clear();
    const Transform& t = GetTransform();
    Vector3 origin = t.Position();
    Quaternion toWorld = t.Rotation();
    float spread = Mathf::Clamp(spreadAngle, 0, 180) * Deg2Rad;
    for (int i = 0; i < burstCount; ++i) {
        // A direction within the cone around up, uniform over its cap of the sphere.
        float cosTheta = 1 - NextRandom() * (1 - std::cos(spread));
        // Rounding could push the difference slightly below zero, and its square root would then
        // be NaN.
        float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
        float phi = NextRandom() * 2 * Pi;
        Vector3 dir{sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi)};
        // With speed 3 and variation 0.5, speeds run from 1.5 up to 4.5. Adding or reordering
        // NextRandom calls in this loop changes every seeded burst.
        float speed = startSpeed * (1 + speedVariation * (NextRandom() * 2 - 1));
        Particle p;
        p.position = origin;
        p.velocity = toWorld * dir * speed;
        p.lifetime = lifetime;
        p.size = startSize;
        p.color = startColor;
        _particles.push_back(p);
    }
}

void ParticleSystem::Stop() {
    _particles.clear();
}

void ParticleSystem::Simulate(float dt) {
    if (_particles.empty() || dt <= 0) return;
    size_t kept = 0;
    for (Particle& p : _particles) {
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
        float r = p.Remaining();
        // Computed from startSize, not the previous size, so shrinking does not compound: at half
        // life the factor is 0.65, and it nears 0.3 at the end.
        p.size = startSize * (0.3f + 0.7f * r);
        p.color = {Mathf::LerpUnclamped(endColor.r, startColor.r, r),
                   Mathf::LerpUnclamped(endColor.g, startColor.g, r),
                   Mathf::LerpUnclamped(endColor.b, startColor.b, r),
                   Mathf::LerpUnclamped(endColor.a, startColor.a, r)};
        // Survivors move forward in place, in order; kept never passes the element being read, so
        // nothing unread is overwritten.
        _particles[kept++] = p;
    }
    _particles.resize(kept);
}

void ParticleSystem::Update() {
    Simulate(Time::DeltaTime());
}

std::unique_ptr<Component> ParticleSystem::Clone() const {
    auto copy = std::make_unique<ParticleSystem>(*this);
    copy->_particles.clear();
    copy->_playCount = 0;
    return copy;
}

}  // namespace engine
