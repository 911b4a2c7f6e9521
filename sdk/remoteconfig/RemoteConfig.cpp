#include "sdk/remoteconfig/RemoteConfig.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>

#include "engine/Application.h"
#include "engine/AtomicFile.h"
#include "engine/NumberText.h"
#include "sdk/common/Guarded.h"
#include "sdk/common/SerialWorker.h"

namespace sdk {

namespace {
std::string Trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

using engine::ShortestText;
}  // namespace

namespace {
// The whole text as a number of type T, or 0. A leading '+' is allowed before a digit or a
// point, for both kinds alike.
template <class Number>
Number ParseNumber(const std::string& data) {
    std::string t = Trimmed(data);
    const char* first = t.data();
    const char* last = t.data() + t.size();
    if (t.size() > 1 && t[0] == '+' &&
        (std::isdigit(static_cast<unsigned char>(t[1])) || t[1] == '.'))
        ++first;
    if (t.empty()) return 0;
    if constexpr (std::is_floating_point_v<Number>) {
        return engine::ParseDouble(std::string_view(first, static_cast<size_t>(last - first)))
            .value_or(0);
    } else {
        Number v = 0;
        auto [end, ec] = std::from_chars(first, last, v);
        if (ec != std::errc() || end != last) return 0;
        return v;
    }
}
}  // namespace

double ConfigValue::DoubleValue() const {
    return ParseNumber<double>(data);
}

int64_t ConfigValue::LongValue() const {
    return ParseNumber<int64_t>(data);
}

bool ConfigValue::BooleanValue() const {
    std::string t = Trimmed(data);
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
    return t == "1" || t == "true" || t == "t" || t == "yes" || t == "y" || t == "on";
}

std::string ConfigDefaultText(const ConfigDefault& value) {
    struct Visitor {
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(double d) const { return ShortestText(d); }
        std::string operator()(float f) const { return ShortestText(f); }
        std::string operator()(int32_t i) const { return std::to_string(i); }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
    };
    return std::visit(Visitor{}, value);
}

namespace {
// Far deeper than any setting needs. Turning a member into text recurses once per level, so a
// file nested deeper than this would take the service's thread down; it counts as malformed.
constexpr int MaxRemoteFileDepth = 64;
}  // namespace

std::optional<RemoteConfigValues> ParseRemoteConfigDocument(const std::string& text) {
    if (text.size() > MaxRemoteConfigFileBytes) return std::nullopt;
    bool tooDeep = false;
    auto limitDepth = [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (depth > MaxRemoteFileDepth) tooDeep = true;
        return !tooDeep;  // keep nothing more of a file that is going to be refused
    };
    nlohmann::json doc = nlohmann::json::parse(text, limitDepth, /*allow_exceptions=*/false);
    if (tooDeep || !doc.is_object()) return std::nullopt;
    RemoteConfigValues values;
    for (auto& [key, v] : doc.items()) {
        // A null member holds no value: the key keeps its default rather than the text "null".
        if (v.is_null()) continue;
        values[key] = v.is_string() ? v.get<std::string>() : v.dump();
    }
    return values;
}

ConfigValue ActiveValue(const RemoteConfigValues& active, const RemoteConfigValues& defaults,
                        const std::string& key) {
    if (auto it = active.find(key); it != active.end()) return {it->second, ValueSource::Remote};
    if (auto it = defaults.find(key); it != defaults.end())
        return {it->second, ValueSource::Default};
    return {};
}

namespace {

using Values = RemoteConfigValues;

// The members of the remote file as text; nothing when the file is missing, malformed, too
// large, or not a regular file at all.
std::optional<Values> ReadRemoteFile(const std::string& path) {
    const engine::ReadResult file = engine::ReadFileLimited(path, MaxRemoteConfigFileBytes);
    if (file.status != engine::ReadStatus::Ok) return std::nullopt;
    return ParseRemoteConfigDocument(file.content);
}

class LocalRemoteConfig final : public RemoteConfig {
  public:
    explicit LocalRemoteConfig(std::string dataDir) : _dataDir(std::move(dataDir)) {}

    void SetDefaultsAsync(ConfigDefaults defaults, std::function<void(TaskStatus)> done) override {
        // The game calls this on its main thread; a fetch asked for from the worker (the usual
        // next step) then finds the folder without touching the application's state.
        if (_dataDir.empty()) {
            std::lock_guard lock(_mutex);
            _resolvedDir = engine::Application::PersistentDataPath();
        }
        _worker.Post([this, defaults = std::move(defaults), done = std::move(done)] {
            const bool stored = Guarded("remote configuration: storing the defaults", [&] {
                Values texts;
                for (auto& [key, value] : defaults) texts[key] = ConfigDefaultText(value);
                std::lock_guard lock(_mutex);
                _defaults = std::move(texts);
            });
            if (done) done(stored ? TaskStatus::Succeeded : TaskStatus::Faulted);
        });
    }

    void FetchAndActivateAsync(std::function<void(TaskStatus, bool)> done) override {
        std::string path = DataDir() + "/remote_config.json";
        _worker.Post([this, path = std::move(path), done = std::move(done)] {
            // A fetch that throws is a failed fetch, like one that finds no file.
            std::optional<Values> fetched;
            bool activated = false;
            const bool ran = Guarded("remote configuration: fetch", [&] {
                fetched = ReadRemoteFile(path);
                if (!fetched) return;
                std::lock_guard lock(_mutex);
                activated = !_hasActive || *fetched != _active;
                _active = std::move(*fetched);
                _hasActive = true;
            });
            const bool ok = ran && fetched;
            if (done) done(ok ? TaskStatus::Succeeded : TaskStatus::Faulted, ok && activated);
        });
    }

    ConfigValue GetValue(const std::string& key) const override {
        std::lock_guard lock(_mutex);
        return ActiveValue(_active, _defaults, key);
    }

  private:
    std::string DataDir() {
        if (!_dataDir.empty()) return _dataDir;
        {
            std::lock_guard lock(_mutex);
            if (!_resolvedDir.empty()) return _resolvedDir;
        }
        return engine::Application::PersistentDataPath();
    }

    std::string _dataDir, _resolvedDir;
    mutable std::mutex _mutex;
    Values _defaults, _active;
    bool _hasActive = false;
    SerialWorker _worker{"remote configuration"};  // last: joined before the values go
};

}  // namespace

std::unique_ptr<RemoteConfig> MakeLocalRemoteConfig(std::string dataDir) {
    return std::make_unique<LocalRemoteConfig>(std::move(dataDir));
}

}  // namespace sdk
