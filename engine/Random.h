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
std::mt19937_64& Generator();
// 32 lowercase hex digits in the usual 8-4-4-4-12 grouping, from the secure source.
std::string NewIdentifier();

}  // namespace engine::Random
