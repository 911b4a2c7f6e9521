#pragma once
// Wraps the install-attribution SDK: starts it with the application's token, hands the
// advertising id it reports to event analytics as the user id, and sends events by token for
// advertising. Events sent before the tracker has started are dropped.
#include <string>
#include <string_view>

#include "BuildSettings.h"
#include "core/Singleton.h"
#include "sdk/attribution/Attribution.h"

namespace Kelvarro {

class AttributionTracker : public Singleton<AttributionTracker> {
  public:
    // Tokens the attribution service issued for the game; build settings.
    static constexpr std::string_view AppToken = BuildSettings::AttributionAppToken;
    static constexpr std::string_view LevelStart = BuildSettings::AttributionLevelStart;
    static constexpr std::string_view RwClicked = BuildSettings::AttributionRwClicked;
    static constexpr std::string_view RwShown = BuildSettings::AttributionRwShown;
    static constexpr std::string_view RwWatched = BuildSettings::AttributionRwWatched;
    static constexpr std::string_view FsShown = BuildSettings::AttributionFsShown;

    // Authored; verbose and production unless the scene says otherwise.
    sdk::AttributionLogLevel logLevel = sdk::AttributionLogLevel::Verbose;
    sdk::AttributionEnvironment environment = sdk::AttributionEnvironment::Production;

    bool Initialized() const { return _initialized; }

    // Configures and starts the SDK (again at every call), then asks for the advertising id.
    void Init();

    static void TrackEvent(std::string_view id);
    static void TrackEvent(std::string_view id, const std::string& name, const std::string& param);
    // The advertising-id callback; may run on a thread of the SDK.
    static void SetUserId(const std::string& userId);
    static void OnAttributionChanged(const sdk::AttributionInfo& attribution);

  private:
    static void Track(sdk::AttributionEvent event);
    bool _initialized = false;
};

}  // namespace Kelvarro
