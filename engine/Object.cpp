/*
 * Gives every object, copies included, its own life token and an atomically counted id from 1.
 */
#include "engine/Object.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<uint64_t> g_nextInstanceId{1};
}

Object::Object() : _life(std::make_shared<const int>(0)), _instanceId(g_nextInstanceId++) {}
Object::~Object() = default;

}  // namespace engine
