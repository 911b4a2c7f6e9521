#pragma once
// The event-analytics back end as the game sees it.
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace sdk {

// The back end's answer to its dependency check; 0 means everything it needs is there.
enum class DependencyStatus {
    Available = 0,
    UnavailableDisabled = 1,
    UnavailableInvalid = 2,
    UnavailableMissing = 3,
    UnavailablePermission = 4,
    UnavailableUpdateRequired = 5,
    UnavailableUpdating = 6,
    UnavailableOther = 7
};

class EventAnalytics {
  public:
    virtual ~EventAnalytics() = default;
    // Checks (and where it can, fixes) the back end's dependencies; `done` may run on any thread.
    virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) = 0;
    virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
    virtual bool CollectionEnabled() const = 0;

    // One named string value attached to an event.
    struct Parameter {
        std::string name;
        std::string value;
        bool operator==(const Parameter&) const = default;
    };
    // Events are dropped while collection is off. Callable from the main thread.
    virtual void LogEvent(const std::string& name) = 0;
    virtual void LogEvent(const std::string& name, const std::vector<Parameter>& parameters) = 0;
    // May be called from any thread.
    virtual void SetUserId(const std::string& userId) = 0;
};

class SerialWorker;
// Answers a dependency check from `worker`, as a phone's back end answers from its own thread;
// when the system has no thread to give, at once on the caller's.
void AnswerCheck(SerialWorker& worker, std::function<void(DependencyStatus)> done);

// The desktop back end: events are appended as JSON lines to `analytics/events.jsonl` in the
// application's persistent data folder.
std::unique_ptr<EventAnalytics> MakeLocalEventAnalytics();

// For tests: answers the check with a chosen status, on the caller's thread, when told to.
class RecordingEventAnalytics : public EventAnalytics {
  public:
    explicit RecordingEventAnalytics(DependencyStatus status = DependencyStatus::Available)
        : status(status) {}
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override {
        ++checks;
        pending = std::move(done);
    }
    void SetAnalyticsCollectionEnabled(bool enabled) override { collectionEnabled = enabled; }
    bool CollectionEnabled() const override { return collectionEnabled; }
    // Completes the pending check, as the back end's worker would.
    void Complete() {
        if (auto done = std::move(pending)) done(status);
    }

    struct Logged {
        std::string name;
        std::vector<Parameter> parameters;
        bool withParameters = false;  // the form with a parameter array was used
    };
    void LogEvent(const std::string& name) override { Record({name, {}, false}); }
    void LogEvent(const std::string& name, const std::vector<Parameter>& parameters) override {
        Record({name, parameters, true});
    }
    void SetUserId(const std::string& userId) override {
        std::lock_guard lock(userIdMutex);
        userIds.push_back(userId);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (auto& e : events) out.push_back(e.name);
        return out;
    }
    std::vector<std::string> UserIds() const {
        std::lock_guard lock(userIdMutex);
        return userIds;
    }

    DependencyStatus status;
    int checks = 0;
    bool collectionEnabled = false;
    std::function<void(DependencyStatus)> pending;
    std::vector<Logged> events;  // every event that reached the back end, thrown ones excluded
    std::string throwOn;         // an event of this name makes LogEvent throw
    int throws = 0;
    std::vector<std::string> userIds;
    mutable std::mutex userIdMutex;

  private:
    void Record(Logged event) {
        if (!throwOn.empty() && event.name == throwOn) {
            ++throws;
            throw std::runtime_error("analytics back end rejected " + event.name);
        }
        events.push_back(std::move(event));
    }
};

}  // namespace sdk
