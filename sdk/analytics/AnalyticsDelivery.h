#pragma once
// Analytics that reach a studio: every event of both analytics services, with an id of its own,
// the user, the session, its time, the game's version and platform, goes first to the outbox in
// the data folder and from there, in batches, to the studio's HTTP endpoint as newline-delimited
// JSON (one row a line, the table's columns, see EventRow.h). A batch leaves the outbox only on a
// 2xx answer; a failure waits, twice as long each time, with jitter. So every event arrives at
// least once, and the table's key (the event id is its last part) makes it once for every query.
//
// What a phone's network and a studio's server do to it: a batch may take longer the larger it
// is, a batch that ran out of time is halved and waited for longer, and a batch refused as bad
// input is halved until its refused rows stand alone, which are set aside (counted, kept in
// `outbox.rejected.jsonl`) once the server has taken a row beside them. Nothing one row does
// holds back the rows after it.
//
// The services that use it keep writing their local JSON lines too, with the event id, so that a
// session can be compared with what reached the table.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sdk/analytics/DesignAnalytics.h"
#include "sdk/analytics/EventAnalytics.h"
#include "sdk/analytics/Outbox.h"
#include "sdk/common/SerialWorker.h"
#include "sdk/net/HttpClient.h"

namespace sdk {

struct AnalyticsDeliverySettings {
    std::string url;      // where batches are POSTed; http:// or https:// only
    std::string key;      // when set, sent in X-Kelvarro-Key (the studio's front checks it)
    std::string dataDir;  // the outbox and the local lines live under `analytics/` here
    std::string gameVersion;
    std::string platform;  // "linux", "web"
    OutboxLimits limits;
    size_t batchEvents = 500;
    size_t batchBytes = 512 * 1024;
    double flushSeconds = 2;  // a smaller batch waits at most this long
    // One POST may take this long, and more for a larger body: a second for every
    // `slowestUplinkBytesPerSecond` bytes, so that a slow phone link can carry a whole batch.
    double timeoutSeconds = 5;
    double slowestUplinkBytesPerSecond = 8 * 1024;
    double firstBackoffSeconds = 1;
    double maxBackoffSeconds = 120;
    double finalFlushSeconds = 2;  // what a game going away spends on delivering the rest
    // Rows the server refused one by one while no other row of theirs got in: past this many the
    // server is taken to refuse everything (a table that is not the game's), and they wait.
    size_t maxSuspects = 16;
};

// The outbox's file under the data folder.
constexpr const char* OutboxFile = "analytics/outbox.jsonl";

class AnalyticsDelivery {
  public:
    // Starts the worker that writes the outbox and the thread that sends it; throws
    // std::system_error when the system has no thread to give (the caller plays on without).
    AnalyticsDelivery(AnalyticsDeliverySettings settings, std::unique_ptr<HttpClient> client);
    // Writes what is queued, then tries (for a bounded time) to deliver what the outbox holds.
    ~AnalyticsDelivery();
    AnalyticsDelivery(const AnalyticsDelivery&) = delete;
    AnalyticsDelivery& operator=(const AnalyticsDelivery&) = delete;

    enum class Kind { Event, Design, SessionStart };
    // Queues one event; the frame pays for a copy of its name and parameters and the time,
    // never for the disk or the network. The worker puts it in the outbox, then writes the
    // service's own local line (with the event id) under `analytics/`: an event in the local
    // log is always in the outbox too.
    void Queue(Kind kind, std::string name, std::vector<EventAnalytics::Parameter> parameters,
               bool withParameters);
    // The user of the events that follow; until there is one, the device's advertising id.
    void SetUserId(std::string userId);

    // Waits (a real wait; tests and tools only) until every queued event is in the outbox.
    void WaitUntilQueued();
    // Waits until the outbox is empty or `seconds` have passed; true when it is empty.
    bool WaitUntilDelivered(double seconds);

    struct Stats {
        uint64_t delivered = 0;  // events the server took
        uint64_t batches = 0;
        uint64_t failures = 0;  // failed POSTs, refusals and timeouts among them
        uint64_t timeouts = 0;  // POSTs that had no answer in their time
        uint64_t refusals = 0;  // POSTs the server refused as bad input
        size_t waiting = 0;     // events in the outbox
        size_t batchLimit = 0;  // the rows the next batch may hold
        DeliveryCounts counts;  // dropped, rejected, lost since the install
    };
    Stats GetStats() const;
    const std::string& SessionId() const { return _sessionId; }

    // Sends what is due. The desktop's sender thread needs no call; the browser, which has no
    // threads, calls it once a frame (answers arrive later, between frames).
    void Poll();

  private:
    using Clock = std::chrono::steady_clock;
    enum class Answer { Taken, Refused, TimedOut, Failed };
    void Run();
    // Every POST the delivery makes is built here: the address, its headers, the rows.
    HttpRequest Request(const Outbox::Batch& batch, double timeoutSeconds) const;
    // Sends the oldest rows that are due (a batch, or a part of a refused one); `after` gets
    // whether the server took them. `limit` caps the time the exchange may take.
    void SendBatch(std::optional<double> limit, std::function<void(bool)> after);
    // The answer to the `count` rows up to the outbox's `last`; `elapsed`: seconds from the
    // POST to its answer.
    void Settle(Answer answer, size_t count, uint64_t last, const HttpResponse& response,
                double elapsed);
    Clock::time_point Due() const;  // under _mutex
    void Reschedule(bool ok);       // under _mutex
    bool Waiting() const;           // under _mutex: rows to send besides the suspects

    const AnalyticsDeliverySettings _settings;
    const std::unique_ptr<HttpClient> _client;
    const std::string _sessionId;
    const std::string _analyticsDir;
    std::string _deviceId;  // the disk worker's
    std::string _userId;    // under _mutex
    Outbox _outbox;
    const std::shared_ptr<std::atomic<bool>> _cancel = std::make_shared<std::atomic<bool>>(false);

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
    bool _full = false;  // a whole batch is waiting
    uint64_t _queued = 0, _written = 0;
    int _failStreak = 0;
    Clock::time_point _notBefore = Clock::now(), _lastSend = Clock::now();
    std::mt19937_64 _jitter{std::random_device{}()};
    bool _inFlight = false;  // the browser: a POST is under way
    // What the last answers taught: a slow link shrinks the batch and lengthens the wait for
    // an answer; a batch refused as bad input is halved until its refused rows stand alone.
    size_t _batchRows;
    double _patience = 1;
    size_t _probeRange = 0;  // rows of a refused batch not yet known good
    size_t _suspects = 0;    // rows at the head the server refused one by one
    bool _refusalLogged = false;
    Stats _stats;
    const std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    std::unique_ptr<SerialWorker> _disk;
    std::thread _sender;
};

// The two analytics services on top of a delivery: the same behaviour and local lines as the
// desktop services, every event also delivered. They share one delivery.
std::unique_ptr<EventAnalytics> MakeDeliveringEventAnalytics(
    std::shared_ptr<AnalyticsDelivery> delivery);
std::unique_ptr<DesignAnalytics> MakeDeliveringDesignAnalytics(
    std::shared_ptr<AnalyticsDelivery> delivery);

}  // namespace sdk
