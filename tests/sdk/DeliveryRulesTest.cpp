// How the delivery answers what a phone's network and a studio's server do to it, against a
// scripted server that answers at once: a link too slow for a batch in the base time limit, a
// server that stores rows but answers late, one row it refuses in the middle of a backlog, and a
// server that refuses every row. The real server and a real slow link are in tests/analytics.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "SdkTestSupport.h"
#include "engine/Log.h"
#include "sdk/analytics/AnalyticsDelivery.h"
#include "sdk/common/JsonLines.h"
#include "tests/support/TestWorld.h"

namespace {

// What the scripted server saw of one POST.
struct Seen {
    size_t rows = 0;
    size_t bytes = 0;
    double timeout = 0;
};

// Answers each POST at once through `answer`, and keeps the rows it took.
class ScriptedServer final : public sdk::HttpClient {
  public:
    using Answer = std::function<sdk::HttpResponse(const sdk::HttpRequest&, size_t rows)>;
    explicit ScriptedServer(Answer answer) : _answer(std::move(answer)) {}

    void Send(sdk::HttpRequest request, std::function<void(sdk::HttpResponse)> done) override {
        const size_t rows =
            static_cast<size_t>(std::count(request.body.begin(), request.body.end(), '\n'));
        sdk::HttpResponse response = _answer(request, rows);
        {
            std::lock_guard lock(mutex);
            seen.push_back({rows, request.body.size(), request.timeoutSeconds});
            if (response.Ok()) {
                std::istringstream in(request.body);
                for (std::string line; std::getline(in, line);)
                    taken.push_back(nlohmann::json::parse(line));
            }
        }
        done(std::move(response));
    }

    std::vector<Seen> Seen_() const {
        std::lock_guard lock(mutex);
        return seen;
    }
    std::vector<nlohmann::json> Taken() const {
        std::lock_guard lock(mutex);
        return taken;
    }

    mutable std::mutex mutex;
    std::vector<Seen> seen;
    std::vector<nlohmann::json> taken;

  private:
    Answer _answer;
};

sdk::HttpResponse Status(int status, std::string body = {}) {
    sdk::HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

sdk::HttpResponse NoAnswerInTime() {
    sdk::HttpResponse r;
    r.error = "Timeout was reached";
    r.timedOut = true;
    return r;
}

class DeliveryRules : public ::testing::Test {
  protected:
    // A delivery whose waits are short; the scripted server answers as `answer` says.
    ScriptedServer& Start(ScriptedServer::Answer answer, size_t batchEvents = 100,
                          double flushSeconds = 0.01) {
        auto client = std::make_unique<ScriptedServer>(std::move(answer));
        server = client.get();
        sdk::AnalyticsDeliverySettings settings;
        settings.url = "http://127.0.0.1:9/";
        settings.dataDir = dir.Path().string();
        settings.gameVersion = "test";
        settings.platform = "linux";
        settings.batchEvents = batchEvents;
        settings.flushSeconds = flushSeconds;
        settings.firstBackoffSeconds = 0.01;
        settings.maxBackoffSeconds = 0.02;
        delivery = std::make_unique<sdk::AnalyticsDelivery>(settings, std::move(client));
        return *server;
    }
    // `n` events of a level's end, each about as long as the game's.
    void Queue(int n, const std::string& name = "level_end") {
        for (int i = 0; i < n; ++i)
            delivery->Queue(
                sdk::AnalyticsDelivery::Kind::Event, name,
                {{"level", std::to_string(i + 1)}, {"result", "win"}, {"duel_ms", "8125"}}, true);
    }

    Kelvarro::Testing::TempDataDir dir;
    engine::LogCapture log;
    ScriptedServer* server = nullptr;
    std::unique_ptr<sdk::AnalyticsDelivery> delivery;
};

// A 20 KB/s uplink carries a whole batch of 500 rows (about 150 KB) in more than 7 s, past the
// base limit of 5 s: the limit grows with the body, and every batch gets through at its first
// try.
TEST_F(DeliveryRules, AWholeBatchIsGivenTheTimeASlowLinkNeedsToCarryIt) {
    constexpr double link = 20 * 1024;
    Start(
        [](const sdk::HttpRequest& r, size_t) {
            return r.timeoutSeconds >= static_cast<double>(r.body.size()) / link ? Status(200)
                                                                                 : NoAnswerInTime();
        },
        500, /*flushSeconds=*/60);
    Queue(1000);
    ASSERT_TRUE(delivery->WaitUntilDelivered(10));
    const auto seen = server->Seen_();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_GT(static_cast<double>(seen[0].bytes) / link, 5.0);
    EXPECT_EQ(delivery->GetStats().timeouts, 0u);
    EXPECT_EQ(server->Taken().size(), 1000u);
}

// A server that stores the rows but answers after 12 s: each try that runs out of time halves
// the batch and doubles the patience, until the answer comes in time; copies of what it stored
// meanwhile share their event ids, which the table keeps once.
TEST_F(DeliveryRules, AServerThatAnswersLateIsWaitedForLongerWithSmallerBatches) {
    // The backlog is an earlier session's, whole in the outbox before this one sends: rows
    // queued here would reach the outbox one by one, and a batch due meanwhile would take only
    // the first few.
    Start([](const sdk::HttpRequest&, size_t) { return Status(503); }, 100, /*flushSeconds=*/60);
    Queue(40);
    delivery.reset();
    ASSERT_EQ(sdk::ReadJsonLines((dir.Path() / sdk::OutboxFile).string()).size(), 40u);

    std::vector<nlohmann::json> stored;
    Start(
        [&stored](const sdk::HttpRequest& r, size_t) {
            std::istringstream in(r.body);
            for (std::string line; std::getline(in, line);)
                stored.push_back(nlohmann::json::parse(line));
            sdk::HttpResponse answer = r.timeoutSeconds >= 12 ? Status(200) : NoAnswerInTime();
            answer.seconds = std::min(12.0, r.timeoutSeconds);
            return answer;
        },
        40);
    ASSERT_TRUE(delivery->WaitUntilDelivered(10));
    const auto seen = server->Seen_();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0].rows, 40u);
    EXPECT_EQ(seen[1].rows, seen[0].rows / 2);
    EXPECT_GT(seen[1].timeout, seen[0].timeout);
    EXPECT_GE(seen.back().timeout, 12);
    EXPECT_LT(seen.size(), 12u);
    std::set<std::string> ids;
    for (const auto& row : stored) ids.insert(row["event_id"].get<std::string>());
    EXPECT_EQ(ids.size(), 40u);
    // Once answers come in time again the batch grows back.
    EXPECT_GT(delivery->GetStats().batchLimit, seen.back().rows);
}

// One row in the middle of a backlog is refused as bad input (as a table without one of its
// values answers): halves of the batch go alone until it stands by itself; the server taking the
// rows around it shows the row is at fault, and it is set aside, counted, and no longer holds
// back anything.
TEST_F(DeliveryRules, ARefusedRowInTheMiddleOfABacklogIsFoundSetAsideAndCounted) {
    Start([](const sdk::HttpRequest& r, size_t) {
        return r.body.find("\"name\":\"poison\"") == std::string::npos
                   ? Status(200)
                   : Status(500, "Code: 117, e.displayText() = DB::Exception: Unknown field");
    });
    Queue(37);
    Queue(1, "poison");
    Queue(62);
    ASSERT_TRUE(delivery->WaitUntilDelivered(10));
    EXPECT_EQ(server->Taken().size(), 99u);
    const auto rejected =
        sdk::ReadJsonLines((dir.Path() / "analytics/outbox.rejected.jsonl").string());
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(rejected[0]["name"], "poison");
    EXPECT_EQ(delivery->GetStats().counts.rejected, 1u);
    // About twice the halvings of a hundred rows, not a POST a row.
    EXPECT_LE(server->Seen_().size(), 20u);
    // The next row tells the studio.
    Queue(1);
    ASSERT_TRUE(delivery->WaitUntilDelivered(10));
    EXPECT_EQ(server->Taken().back()["outbox_rejected"], 1);
    // And the next session does not meet it again.
    delivery.reset();
    const auto left = sdk::ReadJsonLines((dir.Path() / sdk::OutboxFile).string());
    EXPECT_TRUE(left.empty());
}

// A server that refuses every row (its table is not the game's) proves no row at fault: none
// is set aside, and they wait for a server that takes them.
TEST_F(DeliveryRules, AServerThatRefusesEveryRowSetsNoneAside) {
    Start([](const sdk::HttpRequest&, size_t) { return Status(400, "Code: 117, bad"); }, 10);
    Queue(30);
    ASSERT_TRUE(sdktest::WaitUntil([&] { return delivery->GetStats().failures > 60; }));
    const auto stats = delivery->GetStats();
    EXPECT_EQ(stats.counts.rejected, 0u);
    EXPECT_EQ(stats.waiting, 30u);
    EXPECT_TRUE(server->Taken().empty());
}

}  // namespace
