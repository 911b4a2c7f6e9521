// The front devices post to (nginx, before one ClickHouse): a session of the built game through
// it, and every request that is not a keyed batch of rows refused there, with nothing reaching
// the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "tests/analytics/AnalyticsServers.h"
#include "tests/analytics/ClickHouse.h"
#include "tests/analytics/Rows.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

namespace fs = std::filesystem;

const std::string Key = BuildSettings::AnalyticsKey;
const std::string KeyHeader = "X-Kelvarro-Key: " + Key;

// One row as the game sends it, marked by its id.
std::string Row(const std::string& id) {
    return R"({"event_id":")" + id +
           R"(","event_time":"2027-01-01 12:00:00","event_ms":1798804800000,"kind":"event",)"
           R"("name":"front_test","user_id":"front","session_id":"s","game_version":"test",)"
           R"("platform":"linux","params":"{}"})"
           "\n";
}

// Rows up to exactly `bytes` (the last one padded through its parameters).
std::string RowsOfSize(const std::string& prefix, size_t bytes) {
    std::string body;
    for (int i = 0; body.size() + 2 * Row(prefix).size() < bytes; ++i)
        body += Row(prefix + std::to_string(i));
    const std::string plain = R"("params":"{}")", open = R"("params":"{\"pad\":\")",
                      close = R"(\"}")";
    std::string last = Row(prefix + "last");
    const size_t pad =
        bytes - body.size() - last.size() - (open.size() + close.size() - plain.size());
    last.replace(last.find(plain), plain.size(), open + std::string(pad, 'x') + close);
    return body + last;
}

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

TEST(Front, ASessionPostedThroughTheFrontArrivesOnceEachAndTheKeyIsInNoLog) {
    ASSERT_TRUE(fs::exists(Program)) << "build the program first: " << Program;
    ScriptedServers servers(SingleServerScript);
    ASSERT_TRUE(servers.Up());
    TempDataDir dir;
    const fs::path data = dir.Path() / "game";
    const fs::path log = dir.Path() / "run.log";
    // No key on the command line: the one the build carries is the one the front was given.
    ASSERT_EQ(RunProgram({Program, "--headless", "--autoplay", "--levels", "12", "--seed", "7",
                          "--data-dir", data.string(), "--analytics-url", servers.Devices()},
                         log.string()),
              0);
    std::set<std::string> local;
    for (const auto& [id, name] : LocalEvents(data)) local.insert(id);
    ASSERT_GT(local.size(), 12u * 4);
    std::set<std::string> table;
    for (auto& r : servers.Select(
             "SELECT event_id, count() AS copies FROM kelvarro.events GROUP BY event_id")) {
        EXPECT_EQ(Number(r["copies"]), 1u) << "sent twice: " << r["event_id"];
        table.insert(r["event_id"].get<std::string>());
    }
    EXPECT_EQ(table, local);

    // Every request of the session went through the front to ClickHouse and was taken there.
    const auto requests = servers.FrontLog();
    size_t posts = 0;
    for (const std::string& line : requests) {
        if (line.find(" POST ") == std::string::npos) continue;
        ++posts;
        EXPECT_NE(line.find(" POST /v1/events 200 "), std::string::npos) << line;
    }
    EXPECT_GT(posts, 0u);

    // The key the front checks is in none of the servers' logs, nor in the game's.
    std::vector<fs::path> logs = servers.Logs();
    logs.push_back(log);
    for (const fs::path& file : logs)
        EXPECT_EQ(ReadText(file).find(Key), std::string::npos) << "the key is in " << file;
}

TEST(Front, RefusesEverythingButAKeyedBatchAndPassesNoneOfItOn) {
    ScriptedServers servers(SingleServerScript);
    ASSERT_TRUE(servers.Up());
    const std::string front = servers.Devices();
    const std::string origin = front.substr(0, front.find("/v1/events"));
    struct Case {
        const char* what;
        std::string method, path;
        std::vector<std::string> headers;
        long status;
        std::string body = "";
    };
    const std::vector<Case> cases{
        {"no key", "POST", "/v1/events", {}, 401},
        {"a wrong key", "POST", "/v1/events", {"X-Kelvarro-Key: not-the-games-key"}, 401},
        {"the key in capitals", "POST", "/v1/events", {"X-Kelvarro-Key: " + Upper(Key)}, 401},
        {"the key as a prefix", "POST", "/v1/events", {KeyHeader + "x"}, 401},
        {"a query", "POST", "/v1/events?query=SELECT%201", {KeyHeader}, 404},
        {"a statement in the query",
         "POST",
         "/v1/events?query=DROP%20TABLE%20kelvarro.events",
         {KeyHeader},
         404},
        {"an empty query", "POST", "/v1/events?", {KeyHeader}, 404},
        {"ClickHouse's own path",
         "POST",
         "/?query=INSERT%20INTO%20kelvarro.events%20FORMAT%20JSONEachRow",
         {KeyHeader},
         404},
        {"another path", "POST", "/v1/events/more", {KeyHeader}, 404},
        {"the path encoded", "POST", "/v1/even%74s", {KeyHeader}, 404},
        {"the path through a dot", "POST", "/v1/./events", {KeyHeader}, 404},
        {"GET", "GET", "/v1/events", {KeyHeader}, 405},
        {"PUT", "PUT", "/v1/events", {KeyHeader}, 405},
        {"DELETE", "DELETE", "/v1/events", {KeyHeader}, 405},
        {"a body over 1 MiB",
         "POST",
         "/v1/events",
         {KeyHeader},
         413,
         RowsOfSize("refused-large-", (1 << 20) + 1)},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string body =
            c.body.empty() && c.method != "GET" ? Row("refused-" + std::to_string(i)) : c.body;
        Answer answer = Exchange(c.method, origin + c.path, c.headers, body);
        EXPECT_EQ(answer.status, c.status) << c.what;
        // The page reads why it was refused.
        EXPECT_EQ(answer.headers["access-control-allow-origin"], "*") << c.what;
        if (c.status == 405) {
            EXPECT_EQ(answer.headers["allow"], "POST, OPTIONS") << c.what;
        }
    }
    // None reached ClickHouse: the front named no upstream for any, and no row is in the table,
    // which is still there.
    const auto requests = servers.FrontLog(cases.size() + 1);
    ASSERT_EQ(requests.size(), cases.size() + 1);  // and the script's check that it answers
    for (const std::string& line : requests) EXPECT_TRUE(line.ends_with(" - -")) << line;
    auto rows = servers.Select("SELECT count() AS n FROM kelvarro.events");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Number(rows[0]["n"]), 0u);
}

TEST(Front, TakesAKeyedBatchUpToTheCapAndAnswersThePage) {
    ScriptedServers servers(SingleServerScript);
    ASSERT_TRUE(servers.Up());
    // The browser asks first: the answer lets the page send the key and read the answer.
    Answer asked = Exchange("OPTIONS", servers.Devices(),
                            {"Origin: http://game.example", "Access-Control-Request-Method: POST",
                             "Access-Control-Request-Headers: content-type,x-kelvarro-key"});
    EXPECT_EQ(asked.status, 204);
    EXPECT_EQ(asked.headers["access-control-allow-origin"], "*");
    EXPECT_NE(asked.headers["access-control-allow-methods"].find("POST"), std::string::npos);
    EXPECT_NE(asked.headers["access-control-allow-headers"].find("X-Kelvarro-Key"),
              std::string::npos);

    // A body of exactly the cap is taken.
    const std::string full = RowsOfSize("full-", 1 << 20);
    ASSERT_EQ(full.size(), size_t{1} << 20);
    Answer taken = Exchange("POST", servers.Devices(), {KeyHeader}, full);
    EXPECT_EQ(taken.status, 200) << taken.body;
    EXPECT_EQ(taken.headers["access-control-allow-origin"], "*");
    // The device's own headers stay at the front: ClickHouse would take its user, password and
    // settings from these, and refuse an unknown user.
    Answer plain = Exchange("POST", servers.Devices(),
                            {KeyHeader, "X-ClickHouse-User: nobody", "X-ClickHouse-Key: guess",
                             "X-ClickHouse-Database: system"},
                            Row("with-headers"));
    EXPECT_EQ(plain.status, 200) << plain.body;

    const size_t rows = static_cast<size_t>(std::count(full.begin(), full.end(), '\n'));
    auto count = servers.Select(
        "SELECT countIf(event_id LIKE 'full-%') AS full, countIf(event_id = 'with-headers') AS "
        "plain FROM kelvarro.events");
    ASSERT_EQ(count.size(), 1u);
    EXPECT_EQ(Number(count[0]["full"]), rows);
    EXPECT_EQ(Number(count[0]["plain"]), 1u);
}

// The key is the front's setting: several while older builds are played, never one that could
// change what the front's configuration says.
TEST(Front, TakesTheKeysItIsGivenAndNoKeyThatIsNotAKey) {
    {
        ScriptedServers servers(SingleServerScript, "studio-key-2026 studio-key-2027");
        ASSERT_TRUE(servers.Up());
        for (const auto& [key, status] :
             std::vector<std::pair<std::string, long>>{{"studio-key-2026", 200},
                                                       {"studio-key-2027", 200},
                                                       {Key, 401},
                                                       {"studio-key-2026 studio-key-2027", 401},
                                                       {"studio-key", 401}})
            EXPECT_EQ(Exchange("POST", servers.Devices(), {"X-Kelvarro-Key: " + key},
                               Row("rotated-" + key.substr(0, 15)))
                          .status,
                      status)
                << key;
    }
    for (const std::string bad : {"short", "studio\"; return 200; #", "studio-key-$host-x"}) {
        ScriptedServers servers(SingleServerScript, bad);
        EXPECT_NE(servers.Run("up"), 0) << bad;
        EXPECT_FALSE(fs::exists(servers.Dir() / "front/nginx.conf")) << bad;
    }
}

}  // namespace
}  // namespace Kelvarro::Testing
