#include "sdk/analytics/AnalyticsDelivery.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <random>

#include "engine/Log.h"
#include "engine/Random.h"
#include "sdk/common/JsonLines.h"

namespace sdk {

namespace {
const char* KindName(AnalyticsDelivery::Kind kind) {
    switch (kind) {
        case AnalyticsDelivery::Kind::Event:
            return "event";
        case AnalyticsDelivery::Kind::Design:
            return "design";
        case AnalyticsDelivery::Kind::SessionStart:
            return "session_start";
    }
    return "event";
}

std::string Compact(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

AnalyticsDelivery::AnalyticsDelivery(AnalyticsDeliverySettings settings,
                                     std::unique_ptr<HttpClient> client)
    : _settings(std::move(settings)),
      _client(std::move(client)),
      _sessionId(engine::Random::NewIdentifier()),
      _analyticsDir(_settings.dataDir + "/analytics"),
      _outbox(_settings.dataDir + "/" + OutboxFile, _settings.limits),
      _disk(std::make_unique<SerialWorker>("analytics: outbox")) {
    _stats.dropped = _outbox.Dropped();
    _full = _outbox.Count() > 0;  // what an earlier run left goes at once
#ifndef KELVARRO_NO_THREADS
    _sender = std::thread([this] { Run(); });
#endif
}

AnalyticsDelivery::~AnalyticsDelivery() {
    _disk.reset();         // every queued event reaches the outbox first
    _cancel->store(true);  // a POST under way gives up; the last flush sends its batch again
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
#ifndef KELVARRO_NO_THREADS
    if (_sender.joinable()) _sender.join();
#endif
}

void AnalyticsDelivery::SetUserId(std::string userId) {
    std::lock_guard lock(_mutex);
    _userId = std::move(userId);
}

void AnalyticsDelivery::Queue(Kind kind, std::string name,
                              std::vector<EventAnalytics::Parameter> parameters,
                              bool withParameters) {
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    nlohmann::ordered_json stamp = SessionStamp();
    {
        std::lock_guard lock(_mutex);
        ++_queued;
    }
    _disk->Post([this, kind, ms, name = std::move(name), parameters = std::move(parameters),
                 withParameters, stamp = std::move(stamp)]() mutable {
        if (_deviceId.empty()) _deviceId = DeviceAdvertisingId(_settings.dataDir);
        std::string userId;
        {
            std::lock_guard lock(_mutex);
            userId = _userId;
        }
        const std::string id = engine::Random::NewIdentifier();
        nlohmann::ordered_json params = nlohmann::ordered_json::object();
        for (auto& p : parameters) params[p.name] = p.value;
        // Exactly the table's columns: the server refuses a row with any other.
        const nlohmann::ordered_json row = {
            {"event_id", id},
            {"event_ms", ms},
            {"kind", KindName(kind)},
            {"name", name},
            {"params", Compact(params)},
            {"user_id", userId.empty() ? _deviceId : userId},
            {"session_id", _sessionId},
            {"game_version", _settings.gameVersion},
            {"platform", _settings.platform},
            {"outbox_dropped", _outbox.Dropped()},
        };
        _outbox.Append(Compact(row));
        // The service's own line, as the local services write it, with the event's id.
        nlohmann::ordered_json line = std::move(stamp);
        std::string file = "design.jsonl";
        if (kind == Kind::Event) {
            file = "events.jsonl";
            line["event"] = name;
            if (withParameters) line["params"] = params;
            if (!userId.empty()) line["userId"] = userId;
        } else if (kind == Kind::Design) {
            line["kind"] = "design";
            line["eventId"] = name;
        } else {
            line["kind"] = "session_start";
        }
        line["id"] = id;
        AppendJsonLine(_analyticsDir + "/" + file, line);
        const bool full = _outbox.Count() >= _settings.batchEvents;
        {
            std::lock_guard lock(_mutex);
            ++_written;
            if (full) _full = true;
        }
        Poll();
    });
}

void AnalyticsDelivery::WaitUntilQueued() {
    std::unique_lock lock(_mutex);
    _wake.wait(lock, [this] { return _written >= _queued; });
}

bool AnalyticsDelivery::WaitUntilDelivered(double seconds) {
    WaitUntilQueued();
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    std::unique_lock lock(_mutex);
    _wake.notify_all();
    return _wake.wait_until(lock, deadline, [this] { return _outbox.Count() == 0; });
}

AnalyticsDelivery::Stats AnalyticsDelivery::GetStats() const {
    std::lock_guard lock(_mutex);
    Stats s = _stats;
    s.waiting = _outbox.Count();
    s.dropped = _outbox.Dropped();
    return s;
}

void AnalyticsDelivery::SendBatch(double timeoutSeconds, std::function<void(bool)> after) {
    Outbox::Batch batch = _outbox.Peek(_settings.batchEvents, _settings.batchBytes);
    if (batch.lines.empty()) {
        after(true);
        return;
    }
    HttpRequest request;
    request.method = "POST";
    request.url = _settings.url;
    // Plain text: a request the browser sends without asking the server first (no CORS
    // preflight, which ClickHouse does not answer); the server reads the rows all the same.
    request.headers.push_back({"Content-Type", "text/plain; charset=utf-8"});
    if (!_settings.key.empty()) request.headers.push_back({"X-Kelvarro-Key", _settings.key});
    for (const std::string& line : batch.lines) {
        request.body += line;
        request.body += '\n';
    }
    request.timeoutSeconds = timeoutSeconds;
    request.maxResponseBytes = 64 * 1024;
    {
        std::lock_guard lock(_mutex);
        if (!_stopping) request.cancel = _cancel;
    }
    auto settle = [this, alive = std::weak_ptr<bool>(_alive), last = batch.last,
                   count = batch.lines.size(), after = std::move(after)](HttpResponse response) {
        if (alive.expired()) return;  // the browser answered after the game went
        const bool ok = response.Ok();
        if (ok) _outbox.Remove(last);
        {
            std::lock_guard lock(_mutex);
            if (ok) {
                _stats.delivered += count;
                ++_stats.batches;
                if (_failStreak > 0)
                    engine::Log::Info("analytics: delivery to " + UrlForLog(_settings.url) +
                                      " works again");
                _failStreak = 0;
            } else {
                ++_stats.failures;
                if (_failStreak++ == 0)
                    engine::Log::Warning(
                        "analytics: delivery to " + UrlForLog(_settings.url) + " failed (" +
                        (response.status          ? "status " + std::to_string(response.status)
                         : response.error.empty() ? std::string("no answer")
                                                  : response.error) +
                        "); the events wait in the outbox and are sent again later");
            }
            Reschedule(ok);
        }
        _wake.notify_all();
        after(ok);
    };
    if (!IsHttpUrl(request.url)) {
        HttpResponse refused;
        refused.error = "the address is not http:// or https://";
        settle(std::move(refused));
        return;
    }
    _client->Send(std::move(request), std::move(settle));
}

AnalyticsDelivery::Clock::time_point AnalyticsDelivery::Due() const {
    const auto flush = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(_settings.flushSeconds));
    return std::max(_notBefore, _full ? Clock::time_point() : _lastSend + flush);
}

void AnalyticsDelivery::Reschedule(bool ok) {
    _lastSend = Clock::now();
    _full = _outbox.Count() >= _settings.batchEvents;
    if (ok) {
        _notBefore = _lastSend;
        return;
    }
    // 1, 2, 4 ... seconds up to the ceiling, each between half and one and a half times that:
    // devices that lost the server together do not come back together.
    const double base =
        std::min(_settings.maxBackoffSeconds,
                 _settings.firstBackoffSeconds * std::pow(2.0, std::min(_failStreak, 30) - 1));
    const double wait = base * std::uniform_real_distribution<double>(0.5, 1.5)(_jitter);
    _notBefore = _lastSend +
                 std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait));
}

#ifdef KELVARRO_NO_THREADS
void AnalyticsDelivery::Poll() {
    {
        std::lock_guard lock(_mutex);
        if (_inFlight || _stopping || _outbox.Count() == 0 || Clock::now() < Due()) return;
        _inFlight = true;
    }
    SendBatch(_settings.timeoutSeconds, [this](bool) {
        std::lock_guard lock(_mutex);
        _inFlight = false;
    });
}
#else
void AnalyticsDelivery::Poll() {
    _wake.notify_all();
}

void AnalyticsDelivery::Run() {
    std::unique_lock lock(_mutex);
    while (!_stopping) {
        if (_outbox.Count() == 0) {
            _full = false;
            _wake.wait(lock);
            continue;
        }
        const auto due = Due();
        if (Clock::now() < due) {
            _wake.wait_until(lock, due);
            continue;
        }
        lock.unlock();
        SendBatch(_settings.timeoutSeconds, [](bool) {});  // answers before it returns
        lock.lock();
    }
    lock.unlock();
    // The game is going away: what is left is tried once more, for a bounded time.
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(_settings.finalFlushSeconds));
    bool ok = true;
    while (ok && _outbox.Count() > 0) {
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0.05) break;
        SendBatch(left, [&ok](bool delivered) { ok = delivered; });
    }
}
#endif

namespace {

class DeliveringEventAnalytics final : public EventAnalytics {
  public:
    explicit DeliveringEventAnalytics(std::shared_ptr<AnalyticsDelivery> delivery)
        : _delivery(std::move(delivery)) {}
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override {
        _worker.Post([done = std::move(done)] {
            if (done) done(DependencyStatus::Available);
        });
    }
    void SetAnalyticsCollectionEnabled(bool enabled) override { _enabled = enabled; }
    bool CollectionEnabled() const override { return _enabled; }
    void LogEvent(const std::string& name) override {
        if (_enabled) _delivery->Queue(AnalyticsDelivery::Kind::Event, name, {}, false);
    }
    void LogEvent(const std::string& name, const std::vector<Parameter>& parameters) override {
        if (_enabled) _delivery->Queue(AnalyticsDelivery::Kind::Event, name, parameters, true);
    }
    void SetUserId(const std::string& userId) override { _delivery->SetUserId(userId); }

  private:
    std::shared_ptr<AnalyticsDelivery> _delivery;
    std::atomic<bool> _enabled{false};
    SerialWorker _worker{"event analytics: dependency check"};  // last: joined first
};

class DeliveringDesignAnalytics final : public DesignAnalytics {
  public:
    explicit DeliveringDesignAnalytics(std::shared_ptr<AnalyticsDelivery> delivery)
        : _delivery(std::move(delivery)) {}
    void Initialize() override {
        if (_initialized) return;
        _initialized = true;
        _delivery->Queue(AnalyticsDelivery::Kind::SessionStart, "session_start", {}, false);
    }
    void NewDesignEvent(const std::string& eventId) override {
        if (!_initialized) {
            engine::Log::Warning("design analytics: event " + eventId +
                                 " dropped, the service is not initialised");
            return;
        }
        _delivery->Queue(AnalyticsDelivery::Kind::Design, eventId, {}, false);
    }

  private:
    std::shared_ptr<AnalyticsDelivery> _delivery;
    bool _initialized = false;
};

}  // namespace

std::unique_ptr<EventAnalytics> MakeDeliveringEventAnalytics(
    std::shared_ptr<AnalyticsDelivery> delivery) {
    return std::make_unique<DeliveringEventAnalytics>(std::move(delivery));
}

std::unique_ptr<DesignAnalytics> MakeDeliveringDesignAnalytics(
    std::shared_ptr<AnalyticsDelivery> delivery) {
    return std::make_unique<DeliveringDesignAnalytics>(std::move(delivery));
}

}  // namespace sdk
