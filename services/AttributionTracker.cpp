#include "services/AttributionTracker.h"

#include "sdk/Services.h"
#include "sdk/common/Guarded.h"
#include "services/Analytics.h"

namespace Kelvarro {

void AttributionTracker::Init() {
    sdk::Attribution* sdk = sdk::Services::Get<sdk::Attribution>();
    if (!sdk) return;
    sdk::AttributionConfig config(std::string(AppToken), environment,
                                  /*allowSuppressLogLevel=*/true);
    config.SetLogLevel(logLevel);
    config.SetSendInBackground(false);
    config.SetEventBufferingEnabled(false);
    config.SetLaunchDeferredDeeplink(true);
    config.SetAttributionChangedDelegate(&AttributionTracker::OnAttributionChanged);
    // An SDK whose start throws has not started: its events are dropped, as before a start.
    if (!sdk::Guarded("Attribution: start", [&] { sdk->Start(config); })) return;
    _initialized = true;
    sdk::Guarded("Attribution: advertising id request",
                 [&] { sdk->RequestAdvertisingId(&AttributionTracker::SetUserId); });
}

void AttributionTracker::TrackEvent(std::string_view id) {
    Track(sdk::AttributionEvent(std::string(id)));
}

void AttributionTracker::TrackEvent(std::string_view id, const std::string& name,
                                    const std::string& param) {
    sdk::AttributionEvent event{std::string(id)};
    event.AddCallbackParameter(name, param);
    Track(std::move(event));
}

void AttributionTracker::Track(sdk::AttributionEvent event) {
    AttributionTracker* self = Instance();
    if (!self || !self->_initialized) return;  // nothing is kept for later
    if (sdk::Attribution* sdk = sdk::Services::Get<sdk::Attribution>())
        sdk::Guarded("Attribution: event " + event.token, [&] { sdk->TrackEvent(event); });
}

void AttributionTracker::SetUserId(const std::string& userId) {
    if (userId.empty()) return;
    // Runs on the attribution SDK's thread, where an escaping exception would end the game.
    Analytics::SetUserId(userId);
}

void AttributionTracker::OnAttributionChanged(const sdk::AttributionInfo&) {}

}  // namespace Kelvarro
