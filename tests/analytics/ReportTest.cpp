// The studio's report on a simulated week: ten players' sessions of the built program, each
// under its day's clock (faketime), purchases bought and declined through the shop, one session
// killed, a failure the game caught, and copies of rows a retry sent again. Every figure of the
// report is checked against what the week is known to hold, counted from the players' own files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "sdk/analytics/EventRow.h"
#include "tests/analytics/ClickHouse.h"
#include "tests/analytics/Rows.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

namespace fs = std::filesystem;

// Days are counted from 0 to 8 throughout. The session list is written in these numbers, Day()
// turns them into dates for the faked clock and the queries, and Count() turns the dates in the
// players' files back into them. The report's per-day arrays are then compared entry by entry, so
// a session on a later day needs this raised first.
constexpr int Days = 9;  // 2026-03-02 to 2026-03-10

// Day 0 gives day of month 02 and day 8 gives 10. The padding keeps the text equal to the start of
// a logged timestamp, which the wait for the killed session compares.
std::string Day(int day) {
    return "2026-03-" + std::string(day + 2 < 10 ? "0" : "") + std::to_string(day + 2);
}

enum class Kind { Play, Buy, BuyDeclined, Killed };
// A shopping session plays no level, so its count is 0. The killed one asks for 50 so that it is
// still playing when the signal comes.
struct Session {
    int player, day, levels;
    Kind kind = Kind::Play;
};

// Players 0 to 5 start on the first day and 6 to 9 on the second; some come back a day and a
// week after they started.
const std::vector<Session> Week = {
    {0, 0, 3},
    {1, 0, 2},
    {2, 0, 1},
    {3, 0, 3},
    {4, 0, 2},
    {5, 0, 1},
    {0, 0, 0, Kind::Buy},
    {1, 0, 0, Kind::BuyDeclined},
    {6, 1, 2},
    {7, 1, 2},
    {8, 1, 2},
    {9, 1, 2},
    {0, 1, 2},
    {1, 1, 1},
    {2, 1, 2},
    {6, 2, 1},
    {7, 2, 2},
    {3, 2, 2},
    {0, 4, 50, Kind::Killed},
    {0, 7, 2},
    {4, 7, 1},
    {6, 8, 3},
};

// Builds the whole command line: the words that set the clock first, then the program with its own
// arguments. The hour is 9 plus the player's number, so player 9 starts at 18:00.
std::vector<std::string> SessionArgs(const Session& s, const fs::path& data, const fs::path& dir) {
    std::vector<std::string> args =
        WithClock(Day(s.day) + " " + std::to_string(9 + s.player) + ":00:00");
    // The last argument differs for each player and day because days stay below 10: player 3 on
    // day 2 gets 32. A shopping session throws this list away below.
    std::vector<std::string> game = PlayArgs(data, std::max(1, s.levels), 10 * s.player + s.day);
    if (s.kind == Kind::Buy || s.kind == Kind::BuyDeclined) {
        const fs::path script = dir / "buy.txt";
        // The stream is a temporary, so the script is written and closed at the end of this
        // statement, before the program reads it. Both shopping sessions use the same path, which
        // works because sessions run one after another.
        std::ofstream(script)
            << "30 click shopButton\n80 click buy:NoAds\n130 click storeConfirm\n";
        game = {Program,           "--headless",
                "--frames",        "400",
                "--script",        script.string(),
                "--data-dir",      data.string(),
                "--store-decline", s.kind == Kind::Buy ? "0" : "1",
                "--analytics-url", ClickHouse::Shared().InsertUrl()};
    }
    args.insert(args.end(), game.begin(), game.end());
    return args;
}

// What the players' files say the week holds.
struct Known {
    // Sets, because a player with two sessions on a day is one active player: player 0 both plays
    // and shops on day 0.
    std::map<int, std::set<int>> active;  // day -> players
    std::map<int, int> sessions, unended, newPlayers;
    std::map<int, std::vector<double>> sessionMs;
    std::map<int, std::set<int>> reached;                   // level -> players
    std::map<int, std::pair<int, int>> results;             // level -> played, won
    std::map<std::string, std::map<std::string, int>> ads;  // format -> event -> count
    int coinsWon = 0;
};

// Reads each player's local event file, which the sessions append to whether or not their rows
// reached the server. That makes these figures independent of the delivery and of the report they
// are compared with.
Known Count(const std::vector<fs::path>& players) {
    Known k;
    std::map<std::string, std::pair<int, int>> sessionOf;  // session's first line -> player, day
    for (size_t p = 0; p < players.size(); ++p) {
        std::set<int> days;
        for (auto& line : sdk::ReadJsonLines((players[p] / "analytics/events.jsonl").string())) {
            const std::string ts = line["ts"];
            // Characters 8 and 9 of the timestamp are the day of the month, so 06 becomes day 4.
            // This holds only while the week stays inside one month.
            const int day = std::stoi(ts.substr(8, 2)) - 2;
            const std::string event = line["event"];
            const nlohmann::json params = line.value("params", nlohmann::json::object());
            k.active[day].insert(static_cast<int>(p));
            if (event == "first_open") ++k.newPlayers[day];
            // A start raises the day's open sessions and an end lowers them again, so what remains
            // are sessions that never ended. Both must carry the same date, so no session may run
            // past midnight.
            if (event == "session_start") ++k.sessions[day], ++k.unended[day];
            if (event == "session_end") {
                --k.unended[day];
                // Parameters are logged as text, numbers included, hence the conversion here and
                // for levels and coins.
                k.sessionMs[day].push_back(std::stod(params["session_ms"].get<std::string>()));
            }
            if (event == "level_start")
                k.reached[std::stoi(params["level"].get<std::string>())].insert(
                    static_cast<int>(p));
            if (event == "level_end") {
                // Any result counts as played, and only a win raises the second number.
                auto& r = k.results[std::stoi(params["level"].get<std::string>())];
                ++r.first;
                if (params["result"] == "win") ++r.second;
            }
            if (params.contains("ad_format")) ++k.ads[params["ad_format"]][event];
            if (event == "coins_earned")
                k.coinsWon += std::stoi(params["coins"].get<std::string>());
        }
    }
    return k;
}

// The order matters: play the week, count the local files, then add the error and the repeated
// rows on the server alone, and only then run the report.
TEST(Report, TheSimulatedWeeksFiguresAreWhatItHolds) {
    ASSERT_TRUE(fs::exists(Program)) << "build the program first: " << Program;
    ASSERT_TRUE(fs::exists(FakeTimeLibrary)) << "no " << FakeTimeLibrary << ": run make deps";
    ClickHouse& server = ClickHouse::Shared();
    TempDataDir dir;
    std::vector<fs::path> players;
    // Each player keeps one folder for all sessions, so the device id, the event file and any
    // undelivered rows carry over from one day to the next.
    for (int p = 0; p < 10; ++p) players.push_back(dir.Path() / ("player" + std::to_string(p)));
    const std::string log = (dir.Path() / "week.log").string();
    // The list is in date order, so no player's clock goes back. Player 0's day 7 session must
    // stay after the killed one on day 4, as it delivers the rows left behind.
    for (const Session& s : Week) {
        const auto args = SessionArgs(s, players[static_cast<size_t>(s.player)], dir.Path());
        if (s.kind != Kind::Killed) {
            ASSERT_EQ(RunProgram(args, log), 0) << s.player << " " << s.day;
            continue;
        }
        // Killed once a level has ended: its events wait in the outbox for the next session.
        const pid_t pid = StartProgram(args, log);
        const fs::path events = players[static_cast<size_t>(s.player)] / "analytics/events.jsonl";
        // Counts only level ends dated on this session's day, since the same file already holds
        // the ones from player 0's earlier days. The file is read afresh on every call.
        const auto ended = [&] {
            size_t n = 0;
            for (auto& line : sdk::ReadJsonLines(events.string()))
                n += line.value("event", "") == "level_end" &&
                     line["ts"].get<std::string>().rfind(Day(s.day), 0) == 0;
            return n;
        };
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (ended() < 1 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    const Known known = Count(players);

    // A failure the game caught on the third day, in player 3's session.
    const std::string player3 = DeviceId(players[3]);
    // Player 3 has a single session on day 2, so any() can only pick that one.
    const auto third = server.Select(
        "SELECT any(session_id) AS s FROM kelvarro.events WHERE "
        "user_id = '" +
        player3 + "' AND toDate(event_time) = '" + Day(2) + "'");
    ASSERT_EQ(third.size(), 1u);
    const std::string session = third[0]["s"];
    const std::vector<sdk::EventAnalytics::Parameter> error{
        {"error_where", "Update of Kelvarro::Gameplay"}, {"error_what", "broken"}};
    sdk::RowSource row;
    row.kind = "event";
    row.name = "error";
    // The row keeps a pointer to the parameters, so the vector has to outlive the MakeRow call.
    row.parameters = &error;
    row.eventId = "error-of-the-week";
    row.userId = player3;
    row.sessionId = session;
    row.gameVersion = "test";
    row.platform = "linux";
    // Midnight UTC of day 0, plus two days and one hour: 01:00 on day 2, which is why the error is
    // expected at index 2.
    row.time = sdk::EventTime::FromClock(1772409600 + 2 * 86400 + 3600, 0);  // 2026-03-04
    // Sent as the game sends it.
    ASSERT_TRUE(server.Insert("kelvarro.events", sdk::MakeRow(row) + "\n"));
    // A retry sent every level's end, and the purchase, once more.
    ASSERT_TRUE(
        server.Run("INSERT INTO kelvarro.events SELECT * FROM kelvarro.events WHERE "
                   "name IN ('level_end', 'iap_succeeded')"));

    const fs::path json = dir.Path() / "report.json", page = dir.Path() / "report.html";
    ASSERT_EQ(RunProgram({"python3", KELVARRO_SOURCE_DIR "/scripts/analytics-report.py", "--url",
                          server.InsertUrl(), "--out", page.string(), "--json", json.string(),
                          "--since", Day(0), "--until", Day(Days - 1)},
                         (dir.Path() / "report.log").string()),
              0);
    std::ifstream in(json);
    const nlohmann::json f = nlohmann::json::parse(in);

    // Days without an entry become 0, as the report lists all nine days. A key outside 0 to 8
    // would write past the vector.
    const auto perDay = [](const std::map<int, int>& m) {
        std::vector<double> v(Days, 0);
        for (auto& [d, n] : m) v[static_cast<size_t>(d)] = n;
        return v;
    };
    std::vector<double> dau(Days), wau(Days);
    for (int d = 0; d < Days; ++d) {
        dau[static_cast<size_t>(d)] =
            static_cast<double>(known.active.count(d) ? known.active.at(d).size() : 0);
        std::set<int> week;
        // Weekly players are those seen on the day or the six before it, cut off at day 0. For day
        // 8 that is days 2 to 8: players 0, 3, 4, 6 and 7, so 5.
        for (int back = std::max(0, d - 6); back <= d; ++back)
            if (known.active.count(back))
                week.insert(known.active.at(back).begin(), known.active.at(back).end());
        wau[static_cast<size_t>(d)] = static_cast<double>(week.size());
    }
    // The counts from the files are first checked against the session list by hand, so a fault in
    // the files cannot pass by matching the same fault in the report.
    EXPECT_EQ(dau, (std::vector<double>{6, 7, 3, 0, 1, 0, 0, 2, 1}));
    EXPECT_EQ(f["dau"].get<std::vector<double>>(), dau);
    EXPECT_EQ(f["wau"].get<std::vector<double>>(), wau);
    EXPECT_EQ(f["new_players"].get<std::vector<double>>(),
              (std::vector<double>{6, 4, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(f["retention"].size(), 2u);
    // Of players 0 to 5, players 0, 1 and 2 return on day 1, and 0 and 4 on day 7.
    EXPECT_EQ(
        f["retention"][0],
        (nlohmann::json{{"cohort", Day(0)}, {"players", 6.0}, {"d1", 3.0 / 6}, {"d7", 2.0 / 6}}));
    // Of players 6 to 9, players 6 and 7 return on day 2, and only 6 on day 8.
    EXPECT_EQ(
        f["retention"][1],
        (nlohmann::json{{"cohort", Day(1)}, {"players", 4.0}, {"d1", 2.0 / 4}, {"d7", 1.0 / 4}}));

    EXPECT_EQ(f["sessions"].get<std::vector<double>>(), perDay(known.sessions));
    EXPECT_EQ(f["sessions_without_end"].get<std::vector<double>>(), perDay(known.unended));
    EXPECT_EQ(f["sessions_without_end"][4], 1.0);  // the killed one
    for (int d = 0; d < Days; ++d) {
        // One branch is a temporary, so the choice yields a copy that the reference keeps alive.
        const auto& ms = known.sessionMs.count(d) ? known.sessionMs.at(d) : std::vector<double>{};
        double mean = 0;
        // Dividing inside the loop leaves the mean at 0 for a day without a finished session, such
        // as day 4, where the only session was killed.
        for (double m : ms) mean += m / static_cast<double>(ms.size());
        EXPECT_NEAR(f["session_minutes"][static_cast<size_t>(d)].get<double>(), mean / 60000, 1e-9)
            << d;
    }

    ASSERT_EQ(f["levels"].size(), known.reached.size());
    for (const auto& level : f["levels"])
        EXPECT_EQ(level["players"].get<double>(),
                  known.reached.at(level["level"].get<int>()).size());
    EXPECT_EQ(f["levels"][0]["players"], 10.0);             // everybody played level 1
    ASSERT_EQ(f["win_rate"].size(), known.results.size());  // every level played, however far
    for (const auto& level : f["win_rate"]) {
        const auto [played, won] = known.results.at(level["level"].get<int>());
        EXPECT_EQ(level["played"].get<double>(), played);  // the copies count once
        EXPECT_EQ(level["won"].get<double>(), won);
    }

    for (const char* format : {"interstitial", "rewarded", "banner"}) {
        const auto& counts =
            known.ads.count(format) ? known.ads.at(format) : std::map<std::string, int>{};
        const auto of = [&](const char* e) { return counts.count(e) ? counts.at(e) : 0; };
        const auto& ad = f["ads"][format];
        EXPECT_EQ(ad["requested"].get<double>(), of("ad_load_requested")) << format;
        EXPECT_EQ(ad["shown"].get<double>(), of("ad_shown")) << format;
        // Without a request there is no rate to compare, and the division would be by zero.
        if (of("ad_load_requested") > 0) {
            EXPECT_DOUBLE_EQ(ad["fill_rate"].get<double>(),
                             static_cast<double>(of("ad_load_filled")) / of("ad_load_requested"));
        }
        // The sum of daily players over the week, 6 + 7 + 3 + 1 + 2 + 1 = 20, divides the
        // impressions of the whole week.
        double playerDays = 0;
        for (double d : dau) playerDays += d;
        EXPECT_DOUBLE_EQ(ad["shown_per_dau"].get<double>(), of("ad_shown") / playerDays) << format;
    }
    // Keeps the comparisons above from passing on zeros alone.
    EXPECT_GT(f["ads"]["banner"]["shown"].get<double>(), 0);

    EXPECT_EQ(f["purchases"][0], 1.0);
    // One purchase at 1.99, though its row was inserted twice; counting the copy would give 3.98.
    // Spread over the six players of day 0 it gives the two shares below.
    EXPECT_EQ(f["revenue_total"], (nlohmann::json{{"USD", 1.99}}));
    EXPECT_DOUBLE_EQ(f["arpdau"]["USD"][0].get<double>(), 1.99 / 6);
    EXPECT_DOUBLE_EQ(f["payer_share"][0].get<double>(), 1.0 / 6);
    EXPECT_EQ(f["purchase_tries"],
              (nlohmann::json{{"started", 2.0}, {"failed", 1.0}, {"succeeded", 1.0}}));
    // The whole object is compared, so coins reported under any source but a win fail here too.
    EXPECT_EQ(f["coins_earned"], (nlohmann::json{{"win", static_cast<double>(known.coinsWon)}}));
    EXPECT_EQ(f["errors"][2], 1.0);
    // Three sessions ran on day 2, so one error makes about 333 per thousand.
    EXPECT_DOUBLE_EQ(f["errors_per_1000_sessions"][2].get<double>(), 1000.0 / known.sessions.at(2));

    // The page draws each of them.
    const std::string html = ReadText(page);
    for (const char* title :
         {"Daily and weekly active players", "Retention by cohort", "Players reaching each level",
          "Win rate per level", "Ad impressions per DAU", "Fill rate", "Revenue a day", "ARPDAU",
          "Payer share", "Coins earned", "Errors the game caught"})
        EXPECT_NE(html.find(title), std::string::npos) << title;
    // The page has to show its charts without any script element.
    EXPECT_EQ(html.find("<script"), std::string::npos);
}

}  // namespace
}  // namespace Kelvarro::Testing
