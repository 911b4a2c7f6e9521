/*
 * Records the SDK's starts and tracked events as JSON lines, written on the caller's thread, and
 * runs the game's callbacks on a worker. Start opens the gate that TrackEvent checks and sets the
 * threshold by which Say filters log messages; both values are shared under one mutex.
 * RequestAdvertisingId works without a Start.
 */
#include <atomic>
#include <mutex>

#include "engine/Application.h"
#include "engine/Log.h"
#include "sdk/attribution/Attribution.h"
#include "sdk/common/Guarded.h"
#include "sdk/common/JsonLines.h"
#include "sdk/common/SerialWorker.h"

namespace sdk {

namespace {
const char* EnvironmentName(AttributionEnvironment e) {
    return e == AttributionEnvironment::Sandbox ? "sandbox" : "production";
}

const char* LogLevelName(AttributionLogLevel l) {
    switch (l) {
        case AttributionLogLevel::Verbose:
            return "verbose";
        case AttributionLogLevel::Debug:
            return "debug";
        case AttributionLogLevel::Info:
            return "info";
        case AttributionLogLevel::Warn:
            return "warn";
        case AttributionLogLevel::Error:
            return "error";
        case AttributionLogLevel::Assert:
            return "assert";
        case AttributionLogLevel::Suppress:
            return "suppress";
    }
    // Reached only by a value outside the enumerators, so that the function still returns a valid
    // string.
    return "info";
}

class LocalAttribution final : public Attribution {
  public:
    explicit LocalAttribution(std::string dataDir) : _dataDir(std::move(dataDir)) {}

    void Start(const AttributionConfig& config) override {
        std::string dir = DataDir();
        AttributionLogLevel level = config.logLevel;
        // The level is settled before it is stored and written, so a refused Suppress also appears
        // in the file as "assert".
        if (level == AttributionLogLevel::Suppress && !config.allowSuppressLogLevel)
            level = AttributionLogLevel::Assert;
        bool first = false;
        {
            // This scope must end before Say is called below: Say takes the same mutex, which is
            // not recursive, and would deadlock.
            std::lock_guard lock(_mutex);
            // Read and set under one lock, so just one Start sees true. A later Start still writes
            // its line and replaces the log level, but does not run the attribution callback
            // again.
            first = !_started;
            _started = true;
            _logLevel = level;
        }
        nlohmann::ordered_json line = SessionStamp();
        line["kind"] = "start";
        line["appToken"] = config.appToken;
        line["environment"] = EnvironmentName(config.environment);
        line["logLevel"] = LogLevelName(level);
        line["sendInBackground"] = config.sendInBackground;
        line["eventBuffering"] = config.eventBufferingEnabled;
        line["launchDeferredDeeplink"] = config.launchDeferredDeeplink;
        AppendJsonLine(dir + "/analytics/attribution.jsonl", line);
        Say(AttributionLogLevel::Info, "attribution: started for app " + config.appToken + " (" +
                                           EnvironmentName(config.environment) + ")");
        // A desktop install is organic; the SDK tells the game once, from its own thread.
        if (first && config.attributionChanged) {
            // Copied because the task may run after Start has returned, when the caller's config
            // may be gone.
            auto callback = config.attributionChanged;
            _worker.Post([callback] { callback(AttributionInfo{"", "Organic", "Organic", ""}); });
        }
    }

    void TrackEvent(const AttributionEvent& event) override {
        if (!Started()) {
            // Visible even before any Start, since the threshold begins at Info and Warn ranks
            // above it.
            Say(AttributionLogLevel::Warn,
                "attribution: event " + event.token + " dropped, the SDK has not started");
            return;
        }
        nlohmann::ordered_json line = SessionStamp();
        line["kind"] = "event";
        line["token"] = event.token;
        // The key is left out when there are no parameters; a repeated name keeps its last value.
        if (!event.callbackParameters.empty()) {
            nlohmann::ordered_json params = nlohmann::ordered_json::object();
            for (auto& [name, value] : event.callbackParameters) params[name] = value;
            line["callbackParameters"] = std::move(params);
        }
        AppendJsonLine(DataDir() + "/analytics/attribution.jsonl", line);
        Say(AttributionLogLevel::Verbose, "attribution: event " + event.token + " tracked");
    }

    void RequestAdvertisingId(std::function<void(std::string)> callback) override {
        std::string dir = DataDir();
        // The folder is resolved on the caller's thread and moved in with the callback, so the
        // task uses no member of this object.
        _worker.Post([dir = std::move(dir), callback = std::move(callback)] {
            // An id that cannot be made is no id: the caller hears an empty one.
            const std::string id = GuardedOr("attribution: the advertising id", std::string(),
                                             [&] { return DeviceAdvertisingId(dir); });
            if (callback) callback(id);
        });
    }

  private:
    std::string DataDir() const {
        return _dataDir.empty() ? engine::Application::PersistentDataPath() : _dataDir;
    }
    bool Started() const {
        std::lock_guard lock(_mutex);
        return _started;
    }
    void Say(AttributionLogLevel level, const std::string& text) const {
        AttributionLogLevel threshold;
        {
            std::lock_guard lock(_mutex);
            threshold = _logLevel;
        }
        // Levels compare by their order in the enum: at threshold Info, a Verbose message (0 < 2)
        // is dropped and a Warn (3) passes. Suppress needs its own test because a message of that
        // same level would not compare as lower.
        if (threshold == AttributionLogLevel::Suppress || level < threshold) return;
        if (level >= AttributionLogLevel::Error)
            engine::Log::Error(text);
        else if (level == AttributionLogLevel::Warn)
            engine::Log::Warning(text);
        else
            engine::Log::Info(text);
    }

    std::string _dataDir;
    mutable std::mutex _mutex;
    bool _started = false;
    AttributionLogLevel _logLevel = AttributionLogLevel::Info;
    SerialWorker _worker{"attribution"};
};
}  // namespace

std::unique_ptr<Attribution> MakeLocalAttribution(std::string dataDir) {
    return std::make_unique<LocalAttribution>(std::move(dataDir));
}

}  // namespace sdk
