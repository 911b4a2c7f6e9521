/*
 * Takes named events from the game and passes them to two analytics services. Each overload
 * funnels into Log, which sends to the event-analytics back end if GameManager reports it ready
 * and queues the event otherwise; Update empties that queue in arrival order once it is. The
 * design service is initialised in Awake and skips the queue. Exceptions from either service are
 * caught here, so logging does not disturb the game.
 */
#include "services/Analytics.h"

#include <exception>

#include "core/GameManager.h"
#include "engine/Log.h"
#include "sdk/Services.h"
#include "sdk/analytics/DesignAnalytics.h"
#include "sdk/common/Guarded.h"

namespace Kelvarro {

void Analytics::Awake() {
    if (auto* design = sdk::Services::Get<sdk::DesignAnalytics>())
        sdk::Guarded("DesignAnalytics: initialise", [&] { design->Initialize(); });
}

void Analytics::LogEvent(const std::string& eventName) {
    // Passes nullopt, not an empty list: Send picks the back end's name-only call by that
    // difference.
    Log(eventName, std::nullopt);
}

void Analytics::LogEvent(const std::string& eventName, const std::string& paramName,
                         const std::string& paramValue) {
    Log(eventName, std::vector<sdk::EventAnalytics::Parameter>{{paramName, paramValue}});
}

void Analytics::LogEvent(const std::string& eventName, const std::string& param1Name,
                         const std::string& param1Value, const std::string& param2Name,
                         const std::string& param2Value) {
    Log(eventName, std::vector<sdk::EventAnalytics::Parameter>{{param1Name, param1Value},
                                                               {param2Name, param2Value}});
}

void Analytics::LogEvent(const std::string& eventName,
                         std::vector<sdk::EventAnalytics::Parameter> parameters) {
    Log(eventName, std::move(parameters));
}

void Analytics::Log(const std::string& eventName,
                    std::optional<std::vector<sdk::EventAnalytics::Parameter>> parameters) {
    // The name is copied and not moved, because the design service still needs it below.
    AnalyticsEvent event{eventName, std::move(parameters)};
    if (GameManager::AnalyticsReady())
        Send(event);
    else
        _analyticsEvents.push_back(std::move(event));
    // The design service gets every event at once, by name alone; one that throws costs that
    // event and one line, like the event-analytics service.
    if (auto* design = sdk::Services::Get<sdk::DesignAnalytics>())
        sdk::Guarded("DesignAnalytics: event " + eventName,
                     [&] { design->NewDesignEvent(eventName); });
}

void Analytics::Update() {
    if (!GameManager::AnalyticsReady()) return;
    // Drains the whole queue in one frame. Each event is removed before it is sent, so it cannot
    // go out twice.
    while (!_analyticsEvents.empty()) {
        AnalyticsEvent event = std::move(_analyticsEvents.front());
        _analyticsEvents.pop_front();
        Send(event);
    }
}

// Uses no member state and bypasses the queue, so it works without an Analytics instance.
void Analytics::SetUserId(const std::string& userId) {
    sdk::EventAnalytics* backEnd = sdk::Services::Get<sdk::EventAnalytics>();
    if (!backEnd) return;
    try {
        backEnd->SetUserId(userId);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string(ErrorPrefix) + e.what());
    } catch (...) {
        engine::Log::Error(std::string(ErrorPrefix) + "unknown exception");
    }
}

void Analytics::Send(const AnalyticsEvent& event) {
    sdk::EventAnalytics* backEnd = sdk::Services::Get<sdk::EventAnalytics>();
    // With no back end registered the event is dropped, not put back in the queue.
    if (!backEnd) return;
    // A failing back end costs the event and one error line, never the caller.
    try {
        if (event.Parameters)
            backEnd->LogEvent(event.Name, *event.Parameters);
        else
            backEnd->LogEvent(event.Name);
    } catch (const std::exception& e) {
        // Handled apart from the catch-all below because only a std::exception has a text to log.
        engine::Log::Error(std::string(ErrorPrefix) + e.what());
    } catch (...) {
        engine::Log::Error(std::string(ErrorPrefix) + "unknown exception");
    }
}

}  // namespace Kelvarro
