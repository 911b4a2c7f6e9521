/*
 * Stores what the Attribution interface is given in public lists, in call order, and holds an id
 * request open until AnswerAdvertisingId is called.
 */
#pragma once
// For tests: keeps every configuration and event, and answers the advertising id when told.
#include "sdk/attribution/Attribution.h"

namespace sdk {

class RecordingAttribution : public Attribution {
  public:
    void Start(const AttributionConfig& config) override { starts.push_back(config); }
    void TrackEvent(const AttributionEvent& event) override { events.push_back(event); }
    void RequestAdvertisingId(std::function<void(std::string)> callback) override {
        ++idRequests;
        // One slot only: a second request before the answer replaces the first callback, though
        // idRequests counts both.
        pendingId = std::move(callback);
    }
    void AnswerAdvertisingId(const std::string& id) {
        // Does nothing when no request is pending.
        if (auto callback = std::move(pendingId)) callback(id);
    }
    std::vector<std::string> Tokens() const {
        std::vector<std::string> out;
        for (auto& e : events) out.push_back(e.token);
        return out;
    }

    std::vector<AttributionConfig> starts;
    std::vector<AttributionEvent> events;
    int idRequests = 0;
    std::function<void(std::string)> pendingId;
};

}  // namespace sdk
