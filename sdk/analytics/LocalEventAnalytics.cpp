#include <atomic>
#include <thread>

#include "sdk/analytics/EventAnalytics.h"

namespace sdk {

namespace {
// On the desktop every dependency is present; the answer still arrives from a worker thread,
// as it does on a phone.
class LocalEventAnalytics final : public EventAnalytics {
public:
    ~LocalEventAnalytics() override {
        if (_worker.joinable()) _worker.join();
    }
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override {
        if (_worker.joinable()) _worker.join();
        _worker = std::thread([done = std::move(done)] {
            if (done) done(DependencyStatus::Available);
        });
    }
    void SetAnalyticsCollectionEnabled(bool enabled) override { _enabled = enabled; }
    bool CollectionEnabled() const override { return _enabled; }

private:
    std::thread _worker;
    std::atomic<bool> _enabled{false};
};
}  // namespace

std::unique_ptr<EventAnalytics> MakeLocalEventAnalytics() { return std::make_unique<LocalEventAnalytics>(); }

}  // namespace sdk
