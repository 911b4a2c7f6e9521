#pragma once
// The seedable random source of the game (one stream, main thread), and random identifiers.
#include <cstdint>
#include <random>
#include <string>

namespace engine::Random {

void InitState(uint64_t seed);
// Inclusive at both ends.
float Range(float min, float max);
// Exclusive of max; returns min when max <= min.
int Range(int min, int max);
float Value();  // 0..1 inclusive

// Uniform draws from any 64-bit engine, computed here rather than by the standard
// distributions, whose algorithms differ between standard libraries: a seed must play the same
// levels on every platform.
// 0 <= result < n, by rejection (no modulo bias); 0 when n is 0.
uint64_t Below(std::mt19937_64& gen, uint64_t n);
// 0 <= result < 1 on an even grid of 2^53 steps.
double Unit(std::mt19937_64& gen);
// 32 lowercase hex digits in the usual 8-4-4-4-12 grouping, from the secure source.
std::string NewIdentifier();

}  // namespace engine::Random
