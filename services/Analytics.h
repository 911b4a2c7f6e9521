#pragma once
// Named game events go to two services: the event-analytics back end, which must not be called
// before it is ready (events wait in a queue until then and are all sent on the first frame it
// is), and the design-event service, which gets the name at once.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "sdk/analytics/EventAnalytics.h"

namespace Kelvarro {

struct AnalyticsEvent {
    std::string Name;
    // Absent for an event logged without parameters.
    std::optional<std::vector<sdk::EventAnalytics::Parameter>> Parameters;
};

class Analytics : public Singleton<Analytics> {
  public:
    // The start of the error line written when the back end throws.
    static constexpr const char* ErrorPrefix = "EventAnalytics: ";

    void LogEvent(const std::string& eventName);
    void LogEvent(const std::string& eventName, const std::string& paramName,
                  const std::string& paramValue);
    void LogEvent(const std::string& eventName, const std::string& param1Name,
                  const std::string& param1Value, const std::string& param2Name,
                  const std::string& param2Value);
    // Any number of parameters, in this order: the studio's own events (a purchase, a level's
    // end) carry more than two.
    void LogEvent(const std::string& eventName,
                  std::vector<sdk::EventAnalytics::Parameter> parameters);

    // Hands `userId` to the event-analytics back end, from any thread (the attribution SDK
    // answers from its own); a back end that throws costs one error line, never the caller.
    static void SetUserId(const std::string& userId);

    size_t QueuedCount() const { return _analyticsEvents.size(); }
    const std::deque<AnalyticsEvent>& Queued() const { return _analyticsEvents; }

    void Awake() override;
    void Update() override;

  protected:
    // What is still queued goes to a ready back end before the game ends.
    void OnManagerQuit() override { Update(); }

  private:
    void Log(const std::string& eventName,
             std::optional<std::vector<sdk::EventAnalytics::Parameter>> parameters);
    static void Send(const AnalyticsEvent& event);

    std::deque<AnalyticsEvent> _analyticsEvents;
};

}  // namespace Kelvarro
