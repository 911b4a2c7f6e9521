#pragma once
// The remote-configuration service: defaults the game hands over, values fetched from the
// service and activated, and typed reads of the active value of a key.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace sdk {

// How an asynchronous service operation ended.
enum class TaskStatus { Succeeded, Faulted, Canceled };

// A default as the game typed it; the service keeps every value as text.
using ConfigDefault = std::variant<std::string, double, float, int32_t, int64_t, bool>;
// Kept in the order the game built them.
using ConfigDefaults = std::vector<std::pair<std::string, ConfigDefault>>;

enum class ValueSource { Static, Default, Remote };

// The active value of one key. A key with neither a remote nor a default value reads as the
// static value: empty text, 0, false.
struct ConfigValue {
    std::string data;
    ValueSource source = ValueSource::Static;

    const std::string& StringValue() const { return data; }
    // 0 for text that is not a number.
    double DoubleValue() const;
    // 0 for text that is not a whole number within 64 bits.
    int64_t LongValue() const;
    // "1", "true", "t", "yes", "y", "on" in any case are true; everything else is false.
    bool BooleanValue() const;
};

// The service's text form of a default ("45", "30.5", "true").
std::string ConfigDefaultText(const ConfigDefault& value);

class RemoteConfig {
  public:
    virtual ~RemoteConfig() = default;
    // Stores the defaults; `done` may run on a worker thread.
    virtual void SetDefaultsAsync(ConfigDefaults defaults,
                                  std::function<void(TaskStatus)> done) = 0;
    // Fetches the remote values and activates them; `done` gets whether new values were
    // activated and may run on a worker thread.
    virtual void FetchAndActivateAsync(std::function<void(TaskStatus, bool activated)> done) = 0;
    virtual ConfigValue GetValue(const std::string& key) const = 0;
};

// Remote configuration files above this size are not read (they count as malformed).
constexpr size_t MaxRemoteConfigFileBytes = 1024 * 1024;

// The members of a configuration document (a JSON object) as text: strings as they are, other
// values in their JSON form, null members left out. Nothing for anything that is not an object,
// is nested past reason, or is larger than MaxRemoteConfigFileBytes.
using RemoteConfigValues = std::map<std::string, std::string>;
std::optional<RemoteConfigValues> ParseRemoteConfigDocument(const std::string& text);
// The active value of `key`: the remote one, else the default, else the static value.
ConfigValue ActiveValue(const RemoteConfigValues& active, const RemoteConfigValues& defaults,
                        const std::string& key);

// The desktop service: the "remote" values are the members of `remote_config.json` in the data
// folder (read at each fetch; a missing, malformed or oversized file, or anything but a regular
// file, is a failed fetch). `dataDir` empty means the application's persistent data folder, as
// it is when the defaults are handed over.
std::unique_ptr<RemoteConfig> MakeLocalRemoteConfig(std::string dataDir = {});

}  // namespace sdk
