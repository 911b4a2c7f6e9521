/*
 * Fills each service slot that is still empty with a local implementation, leaving services
 * installed earlier in place. The order matters at shutdown too: starting from an empty table,
 * event analytics goes in first and so is destroyed last, while ad mediation is destroyed first.
 */
#include "engine/Application.h"
#include "sdk/Services.h"
#include "sdk/ads/AdSimulator.h"
#include "sdk/analytics/DesignAnalytics.h"
#include "sdk/analytics/EventAnalytics.h"
#include "sdk/attribution/Attribution.h"
#include "sdk/remoteconfig/RemoteConfig.h"
#include "sdk/social/Social.h"
#include "sdk/store/StoreSimulator.h"

namespace sdk {

void InstallLocalServices() {
    if (!Services::Get<EventAnalytics>()) Services::Set<EventAnalytics>(MakeLocalEventAnalytics());
    if (!Services::Get<Social>()) Services::Set<Social>(MakeLocalSocial());
    if (!Services::Get<DesignAnalytics>())
        Services::Set<DesignAnalytics>(MakeLocalDesignAnalytics());
    if (!Services::Get<RemoteConfig>()) Services::Set<RemoteConfig>(MakeLocalRemoteConfig());
    if (!Services::Get<Attribution>()) Services::Set<Attribution>(MakeLocalAttribution());
    if (!Services::Get<Store>()) Services::Set<Store>(std::make_unique<StoreSimulator>());
    if (!Services::Get<AdMediation>()) {
        AdSimulatorSettings settings;
        // A headless run has nobody to close an advertisement by hand.
        settings.autoClose = engine::Application::IsHeadless();
        Services::Set<AdMediation>(std::make_unique<AdSimulator>(settings));
    }
}

}  // namespace sdk
