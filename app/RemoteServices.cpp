#include "app/RemoteServices.h"

#include <memory>
#include <system_error>

#include "BuildSettings.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "sdk/Services.h"
#include "sdk/analytics/AnalyticsDelivery.h"
#include "sdk/net/HttpClient.h"
#include "sdk/remoteconfig/HttpRemoteConfig.h"

#ifdef __EMSCRIPTEN__
#include "platform/web/WebFetch.h"
#endif

namespace Kelvarro {

namespace {
std::unique_ptr<sdk::HttpClient> MakeClient() {
#ifdef __EMSCRIPTEN__
    return platform::web::MakeFetchHttpClient();
#else
    return sdk::MakeCurlHttpClient();
#endif
}

const char* Platform() {
#ifdef __EMSCRIPTEN__
    return "web";
#else
    return "linux";
#endif
}

// The key goes only to the studio's front, whose address has no query. An address of ClickHouse
// itself carries its insert statement in the query and needs none; in the browser a header of
// the game's own would also make every POST ask first (a CORS preflight), which it does not answer.
std::string AnalyticsKeyFor(const std::string& url) {
    return url.find('?') == std::string::npos ? BuildSettings::AnalyticsKey : "";
}

std::string Chosen(const std::optional<std::string>& flag, const char* builtIn) {
    // A flag given as empty still wins over the built-in address, which is how a run turns a
    // service off; only an absent flag falls back.
    return flag ? *flag : std::string(builtIn);
}
}  // namespace

void InstallRemoteServices(const Options& options) {
    const std::string configUrl = Chosen(options.configUrl, BuildSettings::ConfigUrl);
    const std::string analyticsUrl = Chosen(options.analyticsUrl, BuildSettings::AnalyticsUrl);
    const std::string dataDir = engine::Application::PersistentDataPath();
    if (!configUrl.empty()) {
        if (sdk::IsHttpUrl(configUrl)) {
            sdk::HttpRemoteConfigSettings settings;
            settings.url = configUrl;
            settings.dataDir = dataDir;
            sdk::Services::Set<sdk::RemoteConfig>(
                sdk::MakeHttpRemoteConfig(std::move(settings), MakeClient()));
        } else {
            engine::Log::Error(
                "remote configuration: the built-in address is not http(s); the "
                "local file is used");
        }
    }
    if (!analyticsUrl.empty()) {
        if (sdk::IsHttpUrl(analyticsUrl)) {
            sdk::AnalyticsDeliverySettings settings;
            settings.url = analyticsUrl;
            settings.key = AnalyticsKeyFor(analyticsUrl);
            settings.dataDir = dataDir;
            settings.gameVersion = BuildSettings::Version;
            settings.platform = Platform();
            std::shared_ptr<sdk::AnalyticsDelivery> delivery;
            try {
                delivery =
                    std::make_shared<sdk::AnalyticsDelivery>(std::move(settings), MakeClient());
            } catch (const std::system_error& e) {
                // The game plays on with the local services; the outbox keeps what an earlier
                // run left for the next.
                engine::Log::Warning("analytics: no thread for the delivery to " +
                                     sdk::UrlForLog(analyticsUrl) + " (" + e.what() +
                                     "); this session's events stay in the local files");
                return;
            }
#ifdef __EMSCRIPTEN__
            // No sender thread in the browser: the page polls, and sends the outbox on its way
            // when it is hidden.
            platform::web::StartAnalyticsFlush(
                analyticsUrl, AnalyticsKeyFor(analyticsUrl), dataDir + "/" + sdk::OutboxFile,
                [weak = std::weak_ptr<sdk::AnalyticsDelivery>(delivery)] {
                    if (auto d = weak.lock()) d->Poll();
                });
#endif
            sdk::Services::Set<sdk::EventAnalytics>(sdk::MakeDeliveringEventAnalytics(delivery));
            sdk::Services::Set<sdk::DesignAnalytics>(sdk::MakeDeliveringDesignAnalytics(delivery));
        } else {
            engine::Log::Error(
                "analytics: the built-in address is not http(s); events stay in "
                "the local files");
        }
    }
}

}  // namespace Kelvarro
