#pragma once
// For tests: keeps what the game handed over and answers only when the test says so.
#include <map>

#include "sdk/remoteconfig/RemoteConfig.h"

namespace sdk {

class RecordingRemoteConfig : public RemoteConfig {
  public:
    void SetDefaultsAsync(ConfigDefaults defaults, std::function<void(TaskStatus)> done) override {
        ++setDefaultsCalls;
        lastDefaults = defaults;
        for (auto& [key, value] : defaults) _defaults[key] = ConfigDefaultText(value);
        pendingDefaults = std::move(done);
    }
    void FetchAndActivateAsync(std::function<void(TaskStatus, bool)> done) override {
        ++fetchCalls;
        pendingFetch = std::move(done);
    }
    ConfigValue GetValue(const std::string& key) const override {
        ++reads;
        if (auto it = remote.find(key); it != remote.end() && activated)
            return {it->second, ValueSource::Remote};
        if (auto it = _defaults.find(key); it != _defaults.end())
            return {it->second, ValueSource::Default};
        return {};
    }

    // Answers the pending operations as the service's worker would (on the calling thread).
    void CompleteDefaults(TaskStatus status = TaskStatus::Succeeded) {
        if (auto done = std::move(pendingDefaults)) done(status);
    }
    void CompleteFetch(TaskStatus status = TaskStatus::Succeeded) {
        if (status == TaskStatus::Succeeded) activated = true;
        if (auto done = std::move(pendingFetch)) done(status, status == TaskStatus::Succeeded);
    }

    std::map<std::string, std::string> remote;  // becomes active with a successful fetch
    bool activated = false;
    ConfigDefaults lastDefaults;
    int setDefaultsCalls = 0, fetchCalls = 0;
    mutable int reads = 0;
    std::function<void(TaskStatus)> pendingDefaults;
    std::function<void(TaskStatus, bool)> pendingFetch;

  private:
    std::map<std::string, std::string> _defaults;
};

}  // namespace sdk
