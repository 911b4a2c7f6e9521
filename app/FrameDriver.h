#pragma once
// Something that takes part in the program's frame loop: a script of input, the built-in
// player, a demo. Drivers run in the order they were added.
#include <cstdint>

namespace engine {
class World;
}

namespace Kelvarro {

class FrameDriver {
  public:
    virtual ~FrameDriver() = default;
    // Before the frame's tick: push input, press buttons.
    virtual void BeforeFrame(engine::World& /*world*/, int64_t /*frame*/) {}
    // After the tick: look at what happened.
    virtual void AfterFrame(engine::World& /*world*/, int64_t /*frame*/) {}
    // True once the driver wants the run to end (for example after N levels).
    virtual bool Finished() const { return false; }
    // False for a driver that never asks for the end (a script of input, random play without a
    // frame count): the run then ends when the drivers that do end are finished.
    virtual bool Ends() const { return false; }
    // When the run ends: prints what the driver has to say about the run; false when the run
    // failed by the driver's measure (the program then exits with 1).
    virtual bool Report() { return true; }
};

}  // namespace Kelvarro
