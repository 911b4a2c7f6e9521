#pragma once
// The remote configuration fetched from a studio's server: a GET of the configuration
// document (the same JSON object as `remote_config.json`), with the last good document kept in
// the data folder so that a player offline keeps the studio's rules.
#include <memory>
#include <string>

#include "sdk/net/HttpClient.h"
#include "sdk/remoteconfig/RemoteConfig.h"

namespace sdk {

struct HttpRemoteConfigSettings {
    std::string url;      // http:// or https:// only
    std::string dataDir;  // empty: the application's persistent data folder
    double timeoutSeconds = 5;
    size_t maxBytes = MaxRemoteConfigFileBytes;
};

// Where the last good document and its ETag are kept, under the data folder.
constexpr const char* RemoteConfigCacheFile = "remote_config_cache.json";

// At set-defaults the cached document (if any) becomes the active values. A fetch sends the
// cached ETag as If-None-Match: a 304 keeps the cached values, a 200 with a JSON object
// activates and caches it (replaced atomically); anything else (no answer within the time
// limit, a body past the size limit, a status other than 200 or 304, malformed JSON) is a
// failed fetch that keeps what is active and writes one log line. The exchange runs on the
// service's worker; callbacks come from there.
std::unique_ptr<RemoteConfig> MakeHttpRemoteConfig(HttpRemoteConfigSettings settings,
                                                   std::unique_ptr<HttpClient> client);

}  // namespace sdk
