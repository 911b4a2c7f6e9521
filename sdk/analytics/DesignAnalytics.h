#pragma once
// The design-event analytics service: initialised once, then fed event identifiers.
#include <memory>
#include <string>
#include <vector>

namespace sdk {

class DesignAnalytics {
  public:
    virtual ~DesignAnalytics() = default;
    virtual void Initialize() = 0;
    // Dropped (with a warning) before Initialize, as the service does.
    virtual void NewDesignEvent(const std::string& eventId) = 0;
};

// The desktop service: design events are appended as JSON lines to `analytics/design.jsonl`
// in the application's persistent data folder.
std::unique_ptr<DesignAnalytics> MakeLocalDesignAnalytics();

// For tests: keeps every identifier.
class RecordingDesignAnalytics : public DesignAnalytics {
  public:
    void Initialize() override { ++initializations; }
    void NewDesignEvent(const std::string& eventId) override { events.push_back(eventId); }

    int initializations = 0;
    std::vector<std::string> events;
};

}  // namespace sdk
