// The studio's servers under load from this machine: requests a second through the front beside
// the same inserts straight to ClickHouse, and rows a second into one server and into the
// cluster (two shards of two replicas, through the front). Small batches are what devices send
// (a level's few events and their design twins); full ones what an outbox sends after a while
// offline. The servers come from scripts/analytics.sh and scripts/analytics-cluster.sh, in
// temporary folders, and are stopped at the end.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "BuildSettings.h"
#include "bench/StudioServers.h"

namespace {

namespace fs = std::filesystem;

bench::StudioServers& Single() {
    static bench::StudioServers servers("analytics.sh");
    return servers;
}
bench::StudioServers& Cluster() {
    static bench::StudioServers servers("analytics-cluster.sh");
    return servers;
}

// One connection a thread, kept alive between requests as a device's is within a batch.
class Poster {
  public:
    Poster() : _curl(curl_easy_init()) {}
    ~Poster() {
        curl_slist_free_all(_headers);
        curl_easy_cleanup(_curl);
    }
    long Post(const std::string& url, const std::string& key, const std::string& body) {
        curl_slist_free_all(_headers);
        _headers = curl_slist_append(nullptr, "Expect:");
        if (!key.empty())
            _headers = curl_slist_append(_headers, ("X-Kelvarro-Key: " + key).c_str());
        curl_easy_setopt(_curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(_curl, CURLOPT_HTTPHEADER, _headers);
        curl_easy_setopt(_curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(_curl, CURLOPT_TIMEOUT, 30L);
        curl_easy_setopt(_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(
            _curl, CURLOPT_WRITEFUNCTION,
            +[](char*, size_t size, size_t n, void*) { return size * n; });
        long status = 0;
        if (curl_easy_perform(_curl) == CURLE_OK)
            curl_easy_getinfo(_curl, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

  private:
    CURL* _curl;
    curl_slist* _headers = nullptr;
};

std::atomic<uint64_t> nextId{0};

// `rows` rows as the game sends them, each with an id of its own.
std::string Batch(int rows) {
    std::string body;
    for (int i = 0; i < rows; ++i)
        body +=
            R"({"event_id":"bench-)" + std::to_string(nextId++) +
            R"(","event_time":"2027-01-01 12:00:00","event_ms":1798804800000,"kind":"event",)"
            R"("name":"level_end","level":7,"result":"win","duel_ms":8200,"user_id":"bench-user",)"
            R"("session_id":"bench-session","game_version":"bench","platform":"linux","params":"{}"})"
            "\n";
    return body;
}

enum class Target { Direct, Front, Cluster, WrongKey };

void Post(benchmark::State& state, Target target) {
    const bench::StudioServers& servers = target == Target::Cluster ? Cluster() : Single();
    if (servers.devices.empty()) {
        state.SkipWithError("the servers did not start (make deps installs them)");
        return;
    }
    const int rows = static_cast<int>(state.range(0));
    const std::string url = target == Target::Direct ? servers.InsertUrl() : servers.devices;
    const std::string key = target == Target::Direct     ? ""
                            : target == Target::WrongKey ? "not-the-games-key"
                                                         : BuildSettings::AnalyticsKey;
    const long expected = target == Target::WrongKey ? 401 : 200;
    Poster poster;
    int64_t failed = 0;
    for (auto _ : state) {
        // Making the body costs microseconds; a request, a millisecond or more.
        failed += poster.Post(url, key, Batch(rows)) != expected;
    }
    state.counters["requests_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rows_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * rows), benchmark::Counter::kIsRate);
    state.counters["failed"] = static_cast<double>(failed);
}

void Direct(benchmark::State& state) {
    Post(state, Target::Direct);
}
void ThroughTheFront(benchmark::State& state) {
    Post(state, Target::Front);
}
void ThroughTheFrontToTheCluster(benchmark::State& state) {
    Post(state, Target::Cluster);
}
void RefusedAtTheFront(benchmark::State& state) {
    Post(state, Target::WrongKey);
}

// 6 rows: a level's burst. 500: a full batch. Eight devices at once.
BENCHMARK(RefusedAtTheFront)->Arg(6)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Direct)->Arg(6)->Arg(500)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ThroughTheFront)
    ->Arg(6)
    ->Arg(500)
    ->Threads(8)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(ThroughTheFrontToTheCluster)
    ->Arg(6)
    ->Arg(500)
    ->Threads(8)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
