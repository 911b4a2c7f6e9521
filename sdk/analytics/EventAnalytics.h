#pragma once
// The event-analytics back end as the game sees it.
#include <functional>
#include <memory>

namespace sdk {

// The back end's answer to its dependency check; 0 means everything it needs is there.
enum class DependencyStatus { Available = 0, UnavailableDisabled = 1, UnavailableInvalid = 2, UnavailableMissing = 3,
                              UnavailablePermission = 4, UnavailableUpdateRequired = 5, UnavailableUpdating = 6,
                              UnavailableOther = 7 };

class EventAnalytics {
public:
    virtual ~EventAnalytics() = default;
    // Checks (and where it can, fixes) the back end's dependencies; `done` may run on any thread.
    virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) = 0;
    virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
    virtual bool CollectionEnabled() const = 0;
};

std::unique_ptr<EventAnalytics> MakeLocalEventAnalytics();

// For tests: answers the check with a chosen status, on the caller's thread, when told to.
class RecordingEventAnalytics : public EventAnalytics {
public:
    explicit RecordingEventAnalytics(DependencyStatus status = DependencyStatus::Available) : status(status) {}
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

    DependencyStatus status;
    int checks = 0;
    bool collectionEnabled = false;
    std::function<void(DependencyStatus)> pending;
};

}  // namespace sdk
