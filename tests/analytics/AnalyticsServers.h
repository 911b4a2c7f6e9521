// Servers as a studio starts them, from the same scripts as `make analytics-up` and
// `make analytics-cluster-up`, in a temporary folder of the test's own, on free ports of
// 127.0.0.1, with the key the built game carries; stopped by their process ids at the end.
#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace Kelvarro::Testing {

inline const std::string SingleServerScript = KELVARRO_SOURCE_DIR "/scripts/analytics.sh";
inline const std::string ClusterScript = KELVARRO_SOURCE_DIR "/scripts/analytics-cluster.sh";

class ScriptedServers {
  public:
    // `key`: the front's setting (KELVARRO_ANALYTICS_KEY); empty: the key the game was built with.
    explicit ScriptedServers(std::string script, std::string key = "");
    ~ScriptedServers();
    ScriptedServers(const ScriptedServers&) = delete;
    ScriptedServers& operator=(const ScriptedServers&) = delete;

    // Runs `up`: starts what is not running. False (the script's output in the failure) when
    // it fails.
    bool Up();
    bool Down();
    // The script run with another verb; its exit status.
    int Run(const std::string& verb) const;

    const std::filesystem::path& Dir() const { return _dir; }
    const std::string& Devices() const { return _devices; }  // the front's address
    const std::string& Queries() const { return _queries; }  // ClickHouse's HTTP interface
    // The rows of a SELECT (FORMAT JSON added here) at `base` (Queries() when empty); empty
    // with a test failure on an error.
    std::vector<nlohmann::json> Select(const std::string& sql, const std::string& base = "") const;
    // The front's access log, one line a request: time, method, path (with "?" when it had a
    // query), status, request bytes, seconds, the upstreams tried and their statuses.
    // The front writes a request's line once it has finished with it, which may be just after
    // its answer: `atLeast` waits (up to 30 s) for that many lines.
    std::vector<std::string> FrontLog(size_t atLeast = 0) const;
    // Every file under the folder whose name ends in .log.
    std::vector<std::filesystem::path> Logs() const;

  private:
    std::string _script, _key;
    std::filesystem::path _dir;
    std::string _devices, _queries, _lastOutput;
};

struct Answer {
    long status = 0;                             // 0: no answer
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};
// One HTTP exchange (libcurl), headers given as "Name: value".
Answer Exchange(const std::string& method, const std::string& url,
                const std::vector<std::string>& headers = {}, const std::string& body = "");

}  // namespace Kelvarro::Testing
