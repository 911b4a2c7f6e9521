/*
 * Appends design events as JSON lines to one file, on the caller's thread. Initialize writes a
 * session_start line and opens the gate that NewDesignEvent checks. The flag between them is a
 * plain bool with no lock, so both calls belong on one thread.
 */
#include "engine/Application.h"
#include "engine/Log.h"
#include "sdk/analytics/DesignAnalytics.h"
#include "sdk/common/JsonLines.h"

namespace sdk {

namespace {
class LocalDesignAnalytics final : public DesignAnalytics {
  public:
    void Initialize() override {
        // A repeated call ends here, so one object writes a single session_start line.
        if (_initialized) return;
        _initialized = true;
        nlohmann::ordered_json line = SessionStamp();
        line["kind"] = "session_start";
        AppendJsonLine(Path(), line);
    }
    void NewDesignEvent(const std::string& eventId) override {
        if (!_initialized) {
            engine::Log::Warning("design analytics: event " + eventId +
                                 " dropped, the service is not initialised");
            return;
        }
        nlohmann::ordered_json line = SessionStamp();
        line["kind"] = "design";
        line["eventId"] = eventId;
        AppendJsonLine(Path(), line);
    }

  private:
    static std::string Path() {
        return engine::Application::PersistentDataPath() + "/analytics/design.jsonl";
    }
    bool _initialized = false;
};
}  // namespace

std::unique_ptr<DesignAnalytics> MakeLocalDesignAnalytics() {
    return std::make_unique<LocalDesignAnalytics>();
}

}  // namespace sdk
