#pragma once
// The install-attribution SDK: configured and started once with the application's token, then
// fed events by token; it also reports the device's advertising id.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sdk {

enum class AttributionEnvironment { Sandbox, Production };
enum class AttributionLogLevel { Verbose, Debug, Info, Warn, Error, Assert, Suppress };

// What the SDK learnt about where the install came from.
struct AttributionInfo {
    std::string trackerToken, trackerName, network, campaign;
};

struct AttributionConfig {
    AttributionConfig(std::string appToken, AttributionEnvironment environment,
                      bool allowSuppressLogLevel)
        : appToken(std::move(appToken)),
          environment(environment),
          allowSuppressLogLevel(allowSuppressLogLevel) {}

    // Suppress is only honoured when the configuration allows it; otherwise it reads as Assert.
    void SetLogLevel(AttributionLogLevel level) { logLevel = level; }
    void SetSendInBackground(bool on) { sendInBackground = on; }
    void SetEventBufferingEnabled(bool on) { eventBufferingEnabled = on; }
    void SetLaunchDeferredDeeplink(bool on) { launchDeferredDeeplink = on; }
    void SetAttributionChangedDelegate(std::function<void(const AttributionInfo&)> callback) {
        attributionChanged = std::move(callback);
    }

    std::string appToken;
    AttributionEnvironment environment;
    bool allowSuppressLogLevel;
    AttributionLogLevel logLevel = AttributionLogLevel::Info;
    bool sendInBackground = false;
    bool eventBufferingEnabled = false;
    bool launchDeferredDeeplink = true;
    std::function<void(const AttributionInfo&)> attributionChanged;
};

struct AttributionEvent {
    explicit AttributionEvent(std::string token) : token(std::move(token)) {}
    void AddCallbackParameter(std::string name, std::string value) {
        callbackParameters.emplace_back(std::move(name), std::move(value));
    }

    std::string token;
    std::vector<std::pair<std::string, std::string>> callbackParameters;
};

class Attribution {
  public:
    virtual ~Attribution() = default;
    virtual void Start(const AttributionConfig& config) = 0;
    // Events tracked before Start are dropped by the SDK.
    virtual void TrackEvent(const AttributionEvent& event) = 0;
    // Answers with the device's advertising id (empty when there is none); may run on a
    // thread of the SDK.
    virtual void RequestAdvertisingId(std::function<void(std::string)> callback) = 0;
};

// The desktop SDK: records starts and events as JSON lines in `analytics/attribution.jsonl`
// under the data folder, and answers the advertising id from a worker thread with an identifier
// kept in `analytics/advertising_id` there (made on first request). `dataDir` empty means the
// application's persistent data folder, read when a call is made.
std::unique_ptr<Attribution> MakeLocalAttribution(std::string dataDir = {});

}  // namespace sdk
