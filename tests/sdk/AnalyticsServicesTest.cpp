/*
 * Checks the local analytics and attribution services by reading back the JSON lines they write
 * under a temporary data directory. Events pass from a service through a background writer to a
 * file, and the tests cover which are dropped, what each line holds and in what order lines land.
 * Answers that arrive on worker threads are awaited through atomics. Two tests hold a disk
 * operation at a gate to show that other work does not wait for it, and the last covers the
 * timestamp format at its limits.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "SdkTestSupport.h"
#include "engine/AtomicFile.h"
#include "engine/BackgroundWriter.h"
#include "engine/Log.h"
#include "sdk/analytics/DesignAnalytics.h"
#include "sdk/analytics/EventAnalytics.h"
#include "sdk/attribution/Attribution.h"
#include "sdk/common/JsonLines.h"
#include "tests/support/Gate.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(LocalEventAnalytics, WritesEventsOnlyWhileCollectionIsOn) {
    // The service is given no path, yet its file is looked for under this directory, so the
    // directory is set up before the service is made.
    Kelvarro::Testing::TempDataDir dir;
    auto analytics = sdk::MakeLocalEventAnalytics();
    analytics->LogEvent("before_enabled");
    analytics->SetAnalyticsCollectionEnabled(true);
    analytics->SetUserId("user-1");
    analytics->LogEvent("ad_fs_shown");
    analytics->LogEvent("ad_rw_clicked", {{"place", "debug"}, {"second", "two"}});

    auto lines = sdk::ReadJsonLines(dir.Path() / "analytics/events.jsonl");
    // Three events were logged but two lines are expected: the one sent before collection was on
    // is dropped, not held back for later.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "ad_fs_shown");
    // An event without parameters leaves the key out rather than writing an empty object.
    EXPECT_FALSE(lines[0].contains("params"));
    EXPECT_EQ(lines[0]["userId"], "user-1");
    EXPECT_TRUE(lines[0].contains("ts"));
    EXPECT_EQ(lines[1]["event"], "ad_rw_clicked");
    EXPECT_EQ(lines[1]["params"]["place"], "debug");
    EXPECT_EQ(lines[1]["params"]["second"], "two");
}

TEST(LocalEventAnalytics, DependencyCheckAnswersAvailableFromAWorker) {
    auto analytics = sdk::MakeLocalEventAnalytics();
    std::atomic<bool> answered{false};
    std::atomic<bool> otherThread{false};
    // Starts as a failure, so Available can come from nowhere but the callback.
    sdk::DependencyStatus status = sdk::DependencyStatus::UnavailableOther;
    auto caller = std::this_thread::get_id();
    analytics->CheckAndFixDependenciesAsync([&](sdk::DependencyStatus s) {
        status = s;
        otherThread = std::this_thread::get_id() != caller;
        // Set last: once the waiting thread sees this atomic as true, the plain status written
        // before it is visible too.
        answered = true;
    });
    ASSERT_TRUE(sdktest::WaitUntil([&] { return answered.load(); }));
    EXPECT_EQ(status, sdk::DependencyStatus::Available);
    EXPECT_TRUE(otherThread);
}

TEST(LocalDesignAnalytics, DropsEventsUntilInitialised) {
    Kelvarro::Testing::TempDataDir dir;
    engine::LogCapture capture;
    auto design = sdk::MakeLocalDesignAnalytics();
    design->NewDesignEvent("too_early");
    design->Initialize();
    design->NewDesignEvent("ad_fs_requested");

    EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "too_early"), 1);
    auto lines = sdk::ReadJsonLines(dir.Path() / "analytics/design.jsonl");
    // Initialize writes the session_start line itself, so one accepted event makes two lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["kind"], "session_start");
    EXPECT_EQ(lines[1]["eventId"], "ad_fs_requested");
}

TEST(LocalAttribution, RecordsStartAndEventsAndDropsEventsBeforeStart) {
    Kelvarro::Testing::TempDataDir dir;
    engine::LogCapture capture;
    auto attribution = sdk::MakeLocalAttribution();
    // Sent before Start, so it produces no line; its token turns up once in the captured log
    // instead.
    attribution->TrackEvent(sdk::AttributionEvent("early1"));

    sdk::AttributionConfig config("k7wq2mzd5tea", sdk::AttributionEnvironment::Production, true);
    config.SetLogLevel(sdk::AttributionLogLevel::Verbose);
    // Atomic because the delegate may be called from another thread, which is why the check at the
    // end waits.
    std::atomic<bool> attributed{false};
    config.SetAttributionChangedDelegate([&](const sdk::AttributionInfo&) { attributed = true; });
    attribution->Start(config);
    sdk::AttributionEvent withParameter("tu5nwb");
    withParameter.AddCallbackParameter("place", "debug");
    attribution->TrackEvent(withParameter);
    attribution->TrackEvent(sdk::AttributionEvent("b4vyds"));

    auto lines = sdk::ReadJsonLines(dir.Path() / "analytics/attribution.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["kind"], "start");
    EXPECT_EQ(lines[0]["appToken"], "k7wq2mzd5tea");
    EXPECT_EQ(lines[0]["environment"], "production");
    EXPECT_EQ(lines[0]["logLevel"], "verbose");
    // Neither this option nor the buffering one below was set on the config, so the line records
    // them as off.
    EXPECT_EQ(lines[0]["sendInBackground"], false);
    EXPECT_EQ(lines[0]["eventBuffering"], false);
    EXPECT_EQ(lines[1]["token"], "tu5nwb");
    EXPECT_EQ(lines[1]["callbackParameters"]["place"], "debug");
    EXPECT_EQ(lines[2]["token"], "b4vyds");
    EXPECT_FALSE(lines[2].contains("callbackParameters"));
    EXPECT_EQ(capture.Count("early1"), 1);
    EXPECT_TRUE(sdktest::WaitUntil([&] { return attributed.load(); }));
}

TEST(LocalAttribution, AdvertisingIdIsStableAcrossRunsAndAnsweredFromAWorker) {
    Kelvarro::Testing::TempDataDir dir;
    auto ask = [&] {
        // A new service for each question, as in a new run, so the second answer cannot come from
        // the first object's own state.
        auto attribution = sdk::MakeLocalAttribution();
        std::atomic<bool> answered{false};
        std::string id;
        std::thread::id from;
        attribution->RequestAdvertisingId([&](std::string value) {
            id = std::move(value);
            from = std::this_thread::get_id();
            // Stored after the two plain values, so they are complete when the waiting thread
            // reads them.
            answered = true;
        });
        EXPECT_TRUE(sdktest::WaitUntil([&] { return answered.load(); }));
        EXPECT_NE(from, std::this_thread::get_id());
        return id;
    };
    std::string first = ask();
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(ask(), first);
    EXPECT_EQ(sdk::DeviceAdvertisingId(dir.Path()), first);
}

// The services' lines go to the background writer: an event sent while a save is syncing on a
// slow disk returns at once and lands behind that save, in the order sent.
TEST(LocalEventAnalytics, AnEventNeverWaitsForTheDisk) {
    Kelvarro::Testing::TempDataDir dir;
    auto analytics = sdk::MakeLocalEventAnalytics();
    analytics->SetAnalyticsCollectionEnabled(true);
    Kelvarro::Testing::Gate save;
    // Occupies the shared writer with a job that stays at the gate until Open is called.
    engine::BackgroundWriter::Shared().Submit("save.dat", [&save] { save.Pass(); });
    // Without this wait the events could reach the writer before the save does, and the file would
    // already exist at the check below.
    save.WaitUntilEntered();
    // Only this thread opens the gate, so a LogEvent that waited for the writer would hang here.
    for (const char* name : {"first", "second", "third"}) analytics->LogEvent(name);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "analytics/events.jsonl"));
    save.Open();
    // The events were queued behind the save, so the read must come after the gate is opened.
    const auto lines = sdk::ReadJsonLines(dir.Path() / "analytics/events.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "first");
    EXPECT_EQ(lines[2]["event"], "third");
}

// Making the advertising id flushes a file; no other line of the services waits on that sync.
TEST(LocalAttribution, NoLineWaitsWhileTheAdvertisingIdIsFlushed) {
    Kelvarro::Testing::TempDataDir dir;
    Kelvarro::Testing::Gate sync;  // the id's file is being made durable
    // Holds back the thread that replaces the id's file and lets other files through.
    engine::SetReplaceListener([&sync](const std::string& path) {
        if (path.find("advertising_id") != std::string::npos) sync.Pass();
    });
    std::string madeId;
    std::thread maker([&] { madeId = sdk::DeviceAdvertisingId(dir.Path()); });
    // From here on the id is known to be in the middle of its flush.
    sync.WaitUntilEntered();
    std::atomic<bool> wrote{false};
    std::string seenId;
    std::thread other([&] {
        sdk::WriteJsonLine((dir.Path() / "analytics/events.jsonl").string(), R"({"event":"x"})");
        // Must return while the first thread is still held, and with the id that thread is making,
        // not a second one.
        seenId = sdk::DeviceAdvertisingId(dir.Path());  // the same device meanwhile
        wrote = true;
    });
    // Kept in a variable rather than asserted: leaving the test here would destroy threads that
    // are still joinable, which ends the program.
    const bool passed = sdktest::WaitUntil([&] { return wrote.load(); });
    // Must come before the joins, because the maker cannot finish while the gate is closed.
    sync.Open();
    other.join();
    maker.join();
    // The listener refers to the local gate, so it is removed before the gate goes out of scope.
    engine::SetReplaceListener(nullptr);
    EXPECT_TRUE(passed) << "a line waited for the advertising id's sync";
    // Both strings are plain, and are read after the joins have ended the threads that wrote them.
    EXPECT_EQ(seenId, madeId);
    EXPECT_EQ(sdk::DeviceAdvertisingId(dir.Path()), madeId);
}

// Lines carry a time with four digits of year and a fraction that counts forward, whatever the
// clock says.
TEST(JsonLines, TimestampsStayInTheirFormatForAnyClock) {
    // Negative parts borrow from the second: 0 s and -1,000,000 ns is one millisecond before 1970,
    // so 23:59:59.999. 9,300,000,000 s would be 9.3e18 ns, above the 64-bit limit of about
    // 9.22e18, so the two parts cannot simply be joined. 253402300800 is the first second of the
    // year 10000 and is held at the last millisecond of 9999; far below zero, the result stops at
    // the start of year 0000.
    const struct Case {
        int64_t seconds, nanoseconds;
        const char* text;
    } cases[] = {
        {1766716200, 123456789, "2025-12-26T02:30:00.123Z"},
        {0, 0, "1970-01-01T00:00:00.000Z"},
        {-1, 999000000, "1969-12-31T23:59:59.999Z"},
        {0, -1000000, "1969-12-31T23:59:59.999Z"},
        {-86400 * 365, 500000000, "1969-01-01T00:00:00.500Z"},
        {9300000000, 0, "2264-09-14T21:20:00.000Z"},  // past 64 bits of nanoseconds
        {253402300800, 0, "9999-12-31T23:59:59.999Z"},
        {INT64_MAX, 0, "9999-12-31T23:59:59.999Z"},
        {INT64_MIN / 2, 0, "0000-01-01T00:00:00.000Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sdk::UtcTimestamp(c.seconds, c.nanoseconds), c.text) << c.seconds;
}

}  // namespace
