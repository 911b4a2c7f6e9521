#include "engine/Random.h"

#include <cstdio>

namespace engine::Random {

namespace {
std::mt19937_64& Gen() {
    static std::mt19937_64 g{0x6b656c7661727261ull};
    return g;
}
}  // namespace

void InitState(uint64_t seed) {
    Gen().seed(seed);
}

float Range(float min, float max) {
    if (max < min) std::swap(min, max);
    return min + (max - min) * Value();
}

int Range(int min, int max) {
    if (max <= min) return min;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(Below(Gen(), span)));
}

uint64_t Below(std::mt19937_64& gen, uint64_t n) {
    if (n == 0) return 0;
    // Draws at or above the largest multiple of n are thrown away, so every remainder is
    // equally likely; fewer than half are thrown away even in the worst case.
    uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    uint64_t x;
    do x = gen();
    while (x >= limit);
    return x % n;
}

double Unit(std::mt19937_64& gen) {
    return static_cast<double>(gen() >> 11) * 0x1.0p-53;
}

float Value() {
    // 24 bits give every float in [0, 1] on an even grid, both ends included.
    uint64_t bits = Gen()() >> 40;
    return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
}

std::string NewIdentifier() {
    std::random_device rd;
    uint32_t w[4] = {rd(), rd(), rd(), rd()};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%04x%08x", w[0], w[1] >> 16,
                  (w[1] & 0x0fff) | 0x4000, (w[2] >> 16 & 0x3fff) | 0x8000, w[2] & 0xffff, w[3]);
    return buf;
}

}  // namespace engine::Random
