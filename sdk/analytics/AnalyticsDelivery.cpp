#include "sdk/analytics/AnalyticsDelivery.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>

#include "engine/Log.h"
#include "engine/Random.h"
#include "sdk/analytics/EventRow.h"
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

// ClickHouse's codes for input it could not read (a value that does not fit its column, a
// member the table lacks, a line that is no object): it answers them with a 500, and the row is
// at fault, not the server.
bool RefusedAsInput(const HttpResponse& response) {
    if (response.status == 400 || response.status == 413) return true;
    if (response.status != 500 || response.body.rfind("Code: ", 0) != 0) return false;
    const int code = std::atoi(response.body.c_str() + 6);
    constexpr int inputCodes[] = {6, 26, 27, 32, 33, 38, 41, 49, 53, 69, 70, 72, 117, 130, 131};
    return std::find(std::begin(inputCodes), std::end(inputCodes), code) != std::end(inputCodes);
}

std::string Why(const HttpResponse& response) {
    if (response.status) return "status " + std::to_string(response.status);
    return response.error.empty() ? std::string("no answer") : response.error;
}
}  // namespace

AnalyticsDelivery::AnalyticsDelivery(AnalyticsDeliverySettings settings,
                                     std::unique_ptr<HttpClient> client)
    : _settings(std::move(settings)),
      _client(std::move(client)),
      _sessionId(engine::Random::NewIdentifier()),
      _analyticsDir(_settings.dataDir + "/analytics"),
      _outbox(_settings.dataDir + "/" + OutboxFile, _settings.limits,
              [](const std::string& line) { return CheckRow(line); }),
      _batchRows(std::max<size_t>(1, _settings.batchEvents)),
      _disk(std::make_unique<SerialWorker>("analytics: outbox")) {
    _stats.counts = _outbox.Counts();
    _full = _outbox.Count() > 0;  // what an earlier run left goes at once
    // Both threads now, not at the first event: one the system cannot give ends the delivery
    // here, where the game can play on without it, rather than in the middle of a frame.
    _disk->Post([] {});
#ifndef KELVARRO_NO_THREADS
    _sender = std::thread([this] { Run(); });
#endif
}

AnalyticsDelivery::~AnalyticsDelivery() {
    _disk.reset();         // every queued event reaches the outbox first
    _cancel->store(true);  // a POST under way gives up; the last flush sends its batch again
    {
        std::lock_guard lock(_mutex);
        // Ends Run's loop and moves it on to the final flush, which the join below waits for.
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
    const EventTime time = EventTime::Now();
    nlohmann::ordered_json stamp = SessionStamp();
    {
        std::lock_guard lock(_mutex);
        ++_queued;
    }
    _disk->Post([this, kind, time, name = std::move(name), parameters = std::move(parameters),
                 withParameters, stamp = std::move(stamp)]() mutable {
        if (_deviceId.empty()) _deviceId = DeviceAdvertisingId(_settings.dataDir);
        std::string userId;
        {
            std::lock_guard lock(_mutex);
            userId = _userId;
        }
        const std::string id = engine::Random::NewIdentifier();
        RowSource row;
        row.kind = KindName(kind);
        row.name = name;
        row.parameters = &parameters;
        row.eventId = id;
        row.userId = userId.empty() ? _deviceId : userId;
        row.sessionId = _sessionId;
        row.gameVersion = _settings.gameVersion;
        row.platform = _settings.platform;
        row.time = time;
        row.counts = _outbox.Counts();
        _outbox.Append(MakeRow(row));
        // The service's own line, as the local services write it, with the event's id.
        nlohmann::ordered_json line = std::move(stamp);
        std::string file = "design.jsonl";
        if (kind == Kind::Event) {
            file = "events.jsonl";
            line["event"] = name;
            if (withParameters) {
                nlohmann::ordered_json params = nlohmann::ordered_json::object();
                for (auto& p : parameters) params[p.name] = p.value;
                line["params"] = std::move(params);
            }
            if (!userId.empty()) line["userId"] = userId;
        } else if (kind == Kind::Design) {
            line["kind"] = "design";
            line["eventId"] = name;
        } else {
            line["kind"] = "session_start";
        }
        line["id"] = id;
        AppendJsonLine(_analyticsDir + "/" + file, line);
        {
            std::lock_guard lock(_mutex);
            ++_written;
            if (_outbox.Count() >= _suspects + _batchRows) _full = true;
        }
        Poll();
    });
}

void AnalyticsDelivery::WaitUntilQueued() {
    std::unique_lock lock(_mutex);
    // Both counters are read afresh on each wake, so events queued by other threads meanwhile
    // prolong the wait.
    _wake.wait(lock, [this] { return _written >= _queued; });
}

// The time limit starts once the queue is written, so the whole call can take longer than
// `seconds`. It does not force a send: the sender still waits for Due, and the limit has to allow
// for the flush interval or backoff.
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
    s.counts = _outbox.Counts();
    s.batchLimit = _batchRows;
    return s;
}

HttpRequest AnalyticsDelivery::Request(const Outbox::Batch& batch, double timeoutSeconds) const {
    HttpRequest request;
    request.method = "POST";
    request.url = _settings.url;
    // Plain text: a request the browser sends without asking the server first (no CORS
    // preflight, which ClickHouse does not answer); the server reads the rows all the same.
    request.headers.push_back({"Content-Type", "text/plain; charset=utf-8"});
    if (!_settings.key.empty()) request.headers.push_back({"X-Kelvarro-Key", _settings.key});
    request.body.reserve(batch.bytes);
    for (const std::string& line : batch.lines) {
        request.body += line;
        request.body += '\n';
    }
    request.timeoutSeconds = timeoutSeconds;
    request.maxResponseBytes = 64 * 1024;
    return request;
}

bool AnalyticsDelivery::Waiting() const {
    return _outbox.Count() > _suspects;
}

void AnalyticsDelivery::SendBatch(std::optional<double> limit, std::function<void(bool)> after) {
    size_t skip = 0, rows = 0;
    double patience = 1;
    {
        std::lock_guard lock(_mutex);
        skip = _suspects;
        // While a refused batch is searched, its first half goes alone; otherwise a whole batch
        // of the size the link has shown it carries.
        rows = _probeRange > 0 ? std::min(_batchRows, (_probeRange + 1) / 2) : _batchRows;
        patience = _patience;
    }
    const Outbox::Batch batch = _outbox.Peek(skip, rows, _settings.batchBytes);
    if (batch.lines.empty()) {
        after(true);
        return;
    }
    // A larger body takes longer on a slow link; the time allowed grows with it, and after an
    // exchange that ran out of time, with the patience the link has asked for.
    double timeout =
        _settings.timeoutSeconds * patience +
        static_cast<double>(batch.bytes) / std::max(1.0, _settings.slowestUplinkBytesPerSecond);
    if (limit) timeout = std::min(timeout, *limit);
    HttpRequest request = Request(batch, timeout);
    {
        std::lock_guard lock(_mutex);
        if (!_stopping) request.cancel = _cancel;
    }
    // The answer needs only which rows went, not the rows themselves (up to a whole batch).
    auto settle = [this, alive = std::weak_ptr<bool>(_alive), count = batch.lines.size(),
                   last = batch.last, sent = Clock::now(),
                   after = std::move(after)](HttpResponse response) {
        if (alive.expired()) return;  // the browser answered after the game went
        const double elapsed =
            std::max(response.seconds, std::chrono::duration<double>(Clock::now() - sent).count());
        const Answer answer = response.Ok()              ? Answer::Taken
                              : response.timedOut        ? Answer::TimedOut
                              : RefusedAsInput(response) ? Answer::Refused
                                                         : Answer::Failed;
        Settle(answer, count, last, response, elapsed);
        _wake.notify_all();
        after(answer == Answer::Taken);
    };
    if (!IsHttpUrl(request.url)) {
        HttpResponse refused;
        refused.error = "the address is not http:// or https://";
        settle(std::move(refused));
        return;
    }
    _client->Send(std::move(request), std::move(settle));
}

void AnalyticsDelivery::Settle(Answer answer, size_t count, uint64_t last,
                               const HttpResponse& response, double elapsed) {
    if (answer == Answer::Taken) {
        size_t suspects = 0;
        {
            std::lock_guard lock(_mutex);
            suspects = std::exchange(_suspects, 0);
        }
        // The server takes rows, so the ones it refused alone are at fault: they go aside,
        // counted, and no longer hold back the rows after them.
        if (suspects > 0) {
            _outbox.RejectOldest(suspects);
            engine::Log::Warning("analytics: " + UrlForLog(_settings.url) + " refused " +
                                 std::to_string(suspects) +
                                 " events as bad input; they are kept in " +
                                 _outbox.RejectedPath() + " and counted");
        }
        _outbox.Remove(last);
    }
    std::lock_guard lock(_mutex);
    switch (answer) {
        case Answer::Taken:
            _stats.delivered += count;
            ++_stats.batches;
            if (_failStreak > 0)
                engine::Log::Info("analytics: delivery to " + UrlForLog(_settings.url) +
                                  " works again");
            _failStreak = 0;
            _refusalLogged = false;
            if (_probeRange > 0) {
                _probeRange = count >= _probeRange ? 0 : _probeRange - count;
            } else {
                // Back towards a whole batch and the base time limit, a step each delivery: a
                // link that was slow a moment ago is likely to be slow still.
                _batchRows = std::min(std::max<size_t>(1, _settings.batchEvents), _batchRows * 2);
                // A server that answered late keeps its patience until it answers quickly.
                if (elapsed < _settings.timeoutSeconds) _patience = std::max(1.0, _patience / 2);
            }
            Reschedule(true);
            return;
        case Answer::Refused:
            ++_stats.failures;
            ++_stats.refusals;
            if (!_refusalLogged) {
                _refusalLogged = true;
                engine::Log::Warning("analytics: " + UrlForLog(_settings.url) + " refused " +
                                     std::to_string(count) + " events (" + Why(response) +
                                     "); looking for the ones at fault");
            }
            if (count > 1) {
                _probeRange = count;  // its first half goes next, alone
                Reschedule(true);
                return;
            }
            // A row refused on its own: set aside once the server shows it takes the others.
            ++_suspects;
            if (_probeRange > 0) --_probeRange;
            if (_suspects <= _settings.maxSuspects) {
                Reschedule(true);
                return;
            }
            engine::Log::Warning("analytics: " + UrlForLog(_settings.url) +
                                 " refuses every event; is its table the game's? They wait in "
                                 "the outbox");
            _suspects = 0;
            _probeRange = 0;
            break;
        case Answer::TimedOut:
            ++_stats.failures;
            ++_stats.timeouts;
            // A slow link or a slow server: a smaller batch, and longer to wait for the answer.
            _batchRows = std::max<size_t>(1, count / 2);
            _patience = std::min(8.0, _patience * 2);
            break;
        case Answer::Failed:
            ++_stats.failures;
            break;
    }
    // A game going away cuts its last exchange short itself: that is no failure to report.
    if (_failStreak++ == 0 && !_stopping)
        engine::Log::Warning("analytics: delivery to " + UrlForLog(_settings.url) + " failed (" +
                             Why(response) +
                             "); the events wait in the outbox and are sent again later");
    Reschedule(false);
}

AnalyticsDelivery::Clock::time_point AnalyticsDelivery::Due() const {
    const auto flush = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(_settings.flushSeconds));
    const bool now = _full || _probeRange > 0;
    return std::max(_notBefore, now ? Clock::time_point::min() : _lastSend + flush);
}

void AnalyticsDelivery::Reschedule(bool ok) {
    _lastSend = Clock::now();
    _full = _outbox.Count() >= _suspects + _batchRows;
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
        if (_inFlight || _stopping || !Waiting() || Clock::now() < Due()) return;
        _inFlight = true;
    }
    SendBatch(std::nullopt, [this](bool) {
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
        if (!Waiting()) {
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
        SendBatch(std::nullopt, [](bool) {});  // answers before it returns
        lock.lock();
    }
    lock.unlock();
    // The game is going away: what is left is tried once more, for a bounded time.
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(_settings.finalFlushSeconds));
    for (bool ok = true; ok;) {
        {
            std::lock_guard guard(_mutex);
            if (!Waiting()) break;
        }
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
        AnswerCheck(_worker, std::move(done));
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

// Needs Initialize before any event; the first call queues one session start and repeats do
// nothing.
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

// Giving the same delivery to both factories puts their events in one outbox under one session id.
// Whoever releases it last waits for the final flush.
std::unique_ptr<EventAnalytics> MakeDeliveringEventAnalytics(
    std::shared_ptr<AnalyticsDelivery> delivery) {
    return std::make_unique<DeliveringEventAnalytics>(std::move(delivery));
}

std::unique_ptr<DesignAnalytics> MakeDeliveringDesignAnalytics(
    std::shared_ptr<AnalyticsDelivery> delivery) {
    return std::make_unique<DeliveringDesignAnalytics>(std::move(delivery));
}

}  // namespace sdk
