#pragma once
// The source of real time. The game runs on the steady clock; tests and headless runs on a
// manual one that only moves when told to.
#include <chrono>

namespace engine {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual double Now() const = 0;  // seconds
};

class SteadyClock final : public Clock {
  public:
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

class ManualClock final : public Clock {
  public:
    double Now() const override { return _now; }
    void Advance(double seconds) { _now += seconds; }
    void Set(double seconds) { _now = seconds; }

  private:
    double _now = 0;
};

}  // namespace engine
