/*
 * Serves configuration values from memory, filled from a cache file and then from a server.
 * Setting the defaults resolves the cache path and loads the cached document; a fetch sends that
 * document's ETag, and Finish settles the result, swaps the active values and rewrites the cache.
 * Both operations are posted to the worker, while GetValue may run on another thread, so they meet
 * under one mutex. Set the defaults before fetching: until then there is no cache path, so a
 * fetched document is activated but not kept on disk.
 */
#include "sdk/remoteconfig/HttpRemoteConfig.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/Application.h"
#include "engine/AtomicFile.h"
#include "engine/Log.h"
#include "sdk/common/Guarded.h"
#include "sdk/common/SerialWorker.h"

namespace sdk {

namespace {

// A document's values with the tag they came with; an empty `etag` means none is known.
struct Document {
    RemoteConfigValues values;
    std::string etag;
};

// The cache holds the document as it came and its ETag; one that does not read back whole is
// no cache at all.
std::optional<Document> ReadCache(const std::string& path) {
    // The document is stored as a JSON string, where each quote or line break takes two
    // characters, so the file may be well over the document's own cap.
    const engine::ReadResult file =
        engine::ReadFileLimited(path, 2 * MaxRemoteConfigFileBytes + 4096);
    if (file.status != engine::ReadStatus::Ok) return std::nullopt;
    nlohmann::json cache = nlohmann::json::parse(file.content, nullptr, false);
    if (!cache.is_object() || !cache.contains("document") || !cache["document"].is_string())
        return std::nullopt;
    auto values = ParseRemoteConfigDocument(cache["document"].get<std::string>());
    if (!values) return std::nullopt;
    Document doc{std::move(*values), {}};
    // A missing tag does not spoil the cache: the values are still used, and the next fetch is
    // sent without a condition.
    if (cache.contains("etag") && cache["etag"].is_string()) doc.etag = cache["etag"];
    return doc;
}

class HttpRemoteConfig final : public RemoteConfig {
  public:
    HttpRemoteConfig(HttpRemoteConfigSettings settings, std::unique_ptr<HttpClient> client)
        : _settings(std::move(settings)), _client(std::move(client)) {}
    // Raised before the members go, so that an exchange in progress ends early instead of holding
    // up the worker's join until its time limit.
    ~HttpRemoteConfig() override { _cancel->store(true); }

    void SetDefaultsAsync(ConfigDefaults defaults, std::function<void(TaskStatus)> done) override {
        // Resolved on the caller's (main) thread, so that the worker never reads the
        // application's state.
        const std::string cachePath = DataDir() + "/" + RemoteConfigCacheFile;
        _worker.Post([this, cachePath, defaults = std::move(defaults), done = std::move(done)] {
            const bool stored = Guarded("remote configuration: storing the defaults", [&] {
                RemoteConfigValues texts;
                for (auto& [key, value] : defaults) texts[key] = ConfigDefaultText(value);
                // The file is read before the lock is taken, so GetValue does not wait for the
                // disk.
                std::optional<Document> cached = ReadCache(cachePath);
                std::lock_guard lock(_mutex);
                _cachePath = cachePath;
                _defaults = std::move(texts);
                // The last good document stays the studio's word until a fetch says otherwise.
                if (cached && !_hasActive) {
                    _active = cached->values;
                    _hasActive = true;
                }
                if (cached) _cached = std::move(cached);
            });
            // Called after the lock is released: the mutex is not recursive, so a callback that
            // calls GetValue would otherwise deadlock.
            if (done) done(stored ? TaskStatus::Succeeded : TaskStatus::Faulted);
        });
    }

    void FetchAndActivateAsync(std::function<void(TaskStatus, bool)> done) override {
        _worker.Post([this, done = std::move(done)]() mutable { Fetch(std::move(done)); });
    }

    ConfigValue GetValue(const std::string& key) const override {
        std::lock_guard lock(_mutex);
        return ActiveValue(_active, _defaults, key);
    }

  private:
    using Done = std::function<void(TaskStatus, bool)>;

    std::string DataDir() const {
        return _settings.dataDir.empty() ? engine::Application::PersistentDataPath()
                                         : _settings.dataDir;
    }

    void Fetch(Done done) {
        HttpRequest request;
        request.url = _settings.url;
        request.timeoutSeconds = _settings.timeoutSeconds;
        request.maxResponseBytes = _settings.maxBytes;
        request.cancel = _cancel;
        request.headers.push_back({"Accept", "application/json"});
        {
            std::lock_guard lock(_mutex);
            // A tag with control characters (a tampered cache) could break into other headers.
            const bool clean = _cached && std::none_of(_cached->etag.begin(), _cached->etag.end(),
                                                       [](unsigned char c) { return c < 0x20; });
            // If-None-Match lets the server answer 304 without a body. Without a usable tag the
            // request asks for the full document.
            if (clean && !_cached->etag.empty())
                request.headers.push_back({"If-None-Match", _cached->etag});
        }
        if (!IsHttpUrl(request.url)) {
            Finish(std::move(done), {}, "the address is not http:// or https://");
            return;
        }
        // `this` is a bare pointer, so the weak reference has to be tested before any member is
        // touched. `done` is dropped unanswered if the service is gone.
        _client->Send(std::move(request), [this, alive = std::weak_ptr<bool>(_alive),
                                           done = std::move(done)](HttpResponse r) mutable {
            if (alive.expired()) return;  // the browser answered after the service went
            Finish(std::move(done), std::move(r), {});
        });
    }

    // Settles one fetch: activates what it brought (or the cached copy), and answers.
    void Finish(Done done, HttpResponse response, std::string problem) {
        std::optional<Document> fetched;
        std::string cacheText;
        if (problem.empty()) {
            if (response.status == 200) {
                if (auto values = ParseRemoteConfigDocument(response.body)) {
                    fetched = Document{std::move(*values), response.etag};
                    // The body has just been parsed and so is valid UTF-8, but the tag may hold
                    // other bytes; with the default handler dump would throw on them, here they
                    // are replaced.
                    cacheText =
                        nlohmann::json{{"etag", response.etag}, {"document", response.body}}.dump(
                            -1, ' ', false, nlohmann::json::error_handler_t::replace);
                } else {
                    problem = "the answer is not a JSON object";
                }
            } else if (response.status == 304) {
                // `cacheText` stays empty on this path, so the file is not rewritten.
                std::lock_guard lock(_mutex);
                if (_cached)
                    fetched = _cached;
                else
                    problem = "304 Not Modified with no cached copy";
            } else if (response.status == 0) {
                problem = response.error.empty() ? "no answer" : response.error;
            } else {
                problem = "status " + std::to_string(response.status);
            }
        }
        bool activated = false;
        bool usesCache = false;
        std::string cachePath;
        {
            std::lock_guard lock(_mutex);
            cachePath = _cachePath;
            if (fetched) {
                // Compared before `_active` is overwritten. With {a: "1"} active, fetching {a:
                // "1"} succeeds but reports false, and {a: "2"} reports true; a first document
                // reports true even when it is empty.
                activated = !_hasActive || fetched->values != _active;
                _active = fetched->values;
                _hasActive = true;
                _cached = std::move(fetched);
            } else {
                usesCache = _hasActive;
            }
        }
        // Written outside the lock to keep readers off the disk's pace. A failed write is logged,
        // but the fetch still succeeds, and a folder that could not be created shows up as that
        // same failure.
        if (!cacheText.empty() && !cachePath.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(cachePath).parent_path(), ec);
            if (!engine::ReplaceFileAtomically(cachePath, cacheText))
                engine::Log::Error("remote configuration: cannot keep the fetched copy in " +
                                   cachePath);
        }
        if (!problem.empty())
            engine::Log::Warning("remote configuration: fetch from " + UrlForLog(_settings.url) +
                                 " failed (" + problem + "); " +
                                 (usesCache ? "the cached copy stays" : "the defaults stay"));
        if (done) done(problem.empty() ? TaskStatus::Succeeded : TaskStatus::Faulted, activated);
    }

    const HttpRemoteConfigSettings _settings;
    const std::unique_ptr<HttpClient> _client;
    // Shared with each request, so the flag still exists for an exchange that outlasts the
    // service.
    const std::shared_ptr<std::atomic<bool>> _cancel = std::make_shared<std::atomic<bool>>(false);
    // Only its lifetime matters: pending answers hold weak references to it and find them expired
    // once the service is destroyed.
    const std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    // Guards the members from here down to `_cached`; mutable because the const GetValue locks it.
    mutable std::mutex _mutex;
    std::string _cachePath;
    RemoteConfigValues _defaults, _active;
    bool _hasActive = false;
    // The document whose tag goes out with the next fetch, and the one a 304 brings back.
    std::optional<Document> _cached;
    SerialWorker _worker{"remote configuration"};  // last: joined before the values go
};

}  // namespace

// Takes over the client, which must not be null: Fetch calls it without a check.
std::unique_ptr<RemoteConfig> MakeHttpRemoteConfig(HttpRemoteConfigSettings settings,
                                                   std::unique_ptr<HttpClient> client) {
    return std::make_unique<HttpRemoteConfig>(std::move(settings), std::move(client));
}

}  // namespace sdk
