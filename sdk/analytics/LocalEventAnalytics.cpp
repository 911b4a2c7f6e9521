#include <atomic>
#include <memory>
#include <mutex>
#include <system_error>

#include "engine/Application.h"
#include "sdk/analytics/EventAnalytics.h"
#include "sdk/common/JsonLines.h"
#include "sdk/common/SerialWorker.h"

namespace sdk {

void AnswerCheck(SerialWorker& worker, std::function<void(DependencyStatus)> done) {
    auto answer = std::make_shared<std::function<void(DependencyStatus)>>(std::move(done));
    try {
        worker.Post([answer] {
            if (*answer) (*answer)(DependencyStatus::Available);
        });
    } catch (const std::system_error&) {
        // No thread to answer from: everything the back end needs is here all the same.
        if (*answer) (*answer)(DependencyStatus::Available);
    }
}

namespace {
// On the desktop every dependency is present; the answer still arrives from a worker thread,
// as it does on a phone.
class LocalEventAnalytics final : public EventAnalytics {
  public:
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override {
        AnswerCheck(_worker, std::move(done));
    }
    void SetAnalyticsCollectionEnabled(bool enabled) override { _enabled = enabled; }
    bool CollectionEnabled() const override { return _enabled; }

    // Null means no "params" key at all; the other form writes an empty object even for an empty
    // vector.
    void LogEvent(const std::string& name) override { Write(name, nullptr); }
    void LogEvent(const std::string& name, const std::vector<Parameter>& parameters) override {
        Write(name, &parameters);
    }
    void SetUserId(const std::string& userId) override {
        std::lock_guard lock(_mutex);
        _userId = userId;
    }

  private:
    void Write(const std::string& name, const std::vector<Parameter>* parameters) {
        if (!_enabled) return;  // collection off: the back end keeps nothing
        nlohmann::ordered_json line = SessionStamp();
        line["event"] = name;
        if (parameters) {
            nlohmann::ordered_json params = nlohmann::ordered_json::object();
            // A repeated name keeps its last value: a=1 then a=2 gives {"a":"2"}.
            for (auto& p : *parameters) params[p.name] = p.value;
            line["params"] = std::move(params);
        }
        {
            // The lock ends before the append, so SetUserId on another thread never waits for the
            // disk.
            std::lock_guard lock(_mutex);
            if (!_userId.empty()) line["userId"] = _userId;
        }
        AppendJsonLine(engine::Application::PersistentDataPath() + "/analytics/events.jsonl", line);
    }

    std::atomic<bool> _enabled{false};
    std::mutex _mutex;
    std::string _userId;
    SerialWorker _worker{"event analytics: dependency check"};  // last: joined first
};
}  // namespace

std::unique_ptr<EventAnalytics> MakeLocalEventAnalytics() {
    return std::make_unique<LocalEventAnalytics>();
}

}  // namespace sdk
