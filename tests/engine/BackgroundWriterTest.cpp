// The background writer: jobs in the order given, a waiting job replaced by a newer one of the
// same key, a throwing job that does not stop the line, a writer that finishes its jobs before
// it goes, one that has no thread, and callers on many threads at once. A gate job holds the
// thread so that what waits behind it is known.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/BackgroundWriter.h"
#include "engine/Log.h"
#include "tests/support/Gate.h"

using Kelvarro::Testing::Gate;

namespace {

// Holds the writer's thread inside a job until the gate opens.
std::function<void()> Held(Gate& gate) {
    return [&gate] { gate.Pass(); };
}

// What the jobs did, in order; only the writer's thread appends, the test reads after Wait.
struct Journal {
    std::vector<std::string> lines;
    std::function<void()> Note(std::string line) {
        return [this, line] { lines.push_back(line); };
    }
};

}  // namespace

TEST(BackgroundWriter, RunsJobsInOrderAndKeepsOnlyTheNewestWaitingJobOfAKey) {
    engine::BackgroundWriter writer;
    Gate gate;
    Journal journal;
    writer.Submit("gate", Held(gate));
    gate.WaitUntilEntered();
    writer.Submit("save.dat", journal.Note("save 1"));
    writer.Submit("options.json", journal.Note("options 1"));
    writer.Submit("save.dat", journal.Note("save 2"));  // takes the place of save 1
    writer.Submit("save.dat", journal.Note("save 3"));
    EXPECT_EQ(writer.Pending(), 3u);  // the gate and two waiting jobs
    EXPECT_EQ(writer.Replaced(), 2u);
    gate.Open();
    writer.Wait();
    EXPECT_EQ(writer.Pending(), 0u);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"save 3", "options 1"}));

    // A job of a key whose last job is running waits behind it and is not folded into it.
    Gate second;
    writer.Submit("save.dat", Held(second));
    second.WaitUntilEntered();
    writer.Submit("save.dat", journal.Note("save 4"));
    EXPECT_EQ(writer.Replaced(), 2u);
    second.Open();
    writer.Wait();
    EXPECT_EQ(journal.lines.back(), "save 4");
}

TEST(BackgroundWriter, AThrowingJobIsLoggedAndTheNextOneStillRuns) {
    engine::LogCapture log;
    engine::BackgroundWriter writer;
    Journal journal;
    writer.Submit("save.dat", [] { throw std::runtime_error("disk on fire"); });
    writer.Submit("options.json", journal.Note("options"));
    writer.Wait();
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"options"}));
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "save.dat: disk on fire"), 1);
}

TEST(BackgroundWriter, GoingAwayFinishesTheJobsStillWaiting) {
    Journal journal;
    auto gate = std::make_unique<Gate>();
    {
        engine::BackgroundWriter writer;
        writer.Submit("gate", Held(*gate));
        gate->WaitUntilEntered();
        writer.Submit("save.dat", journal.Note("save"));
        gate->Open();
    }
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"save"}));
}

// The system gives no thread (EAGAIN, as with too many threads or too little address space):
// each job runs at once on the caller's thread, one line says so, and nothing is left waiting.
// Once threads come back, the writer uses one again.
TEST(BackgroundWriter, WithoutAThreadJobsRunAtOnceOnTheCallersThread) {
    engine::LogCapture log;
    bool threadsAvailable = false;
    engine::BackgroundWriter writer([&](std::function<void()> body) {
        if (!threadsAvailable) throw std::system_error(EAGAIN, std::generic_category());
        return std::thread(std::move(body));
    });
    Journal journal;
    std::vector<std::thread::id> ranOn;
    for (int i = 0; i < 3; ++i)
        writer.Submit("save.dat", [&, i] {
            journal.lines.push_back("save " + std::to_string(i));
            ranOn.push_back(std::this_thread::get_id());
        });
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"save 0", "save 1", "save 2"}));
    EXPECT_EQ(writer.Pending(), 0u);
    EXPECT_EQ(writer.RanInPlace(), 3u);
    for (const auto& id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "no thread for writing files"), 1);
    writer.Wait();
    writer.Stop();

    threadsAvailable = true;
    writer.Submit("save.dat", [&] { ranOn.push_back(std::this_thread::get_id()); });
    writer.Wait();
    EXPECT_NE(ranOn.back(), std::this_thread::get_id());
    EXPECT_EQ(writer.RanInPlace(), 3u);
}

// Submit, Stop and Wait from several threads at once: every job runs exactly once, the jobs of
// one caller in the order it gave them, and the last Wait returns. A job stranded by a Stop
// (queued for a thread that had already decided to end) would hold the last Wait for ever; the
// guard turns that into a failure. ThreadSanitizer checks the same run for data races.
TEST(BackgroundWriter, SubmitStopAndWaitFromManyThreadsStrandNoJob) {
    constexpr int Callers = 4, JobsEach = 300;
    engine::BackgroundWriter writer;
    std::atomic<int> ran{0};
    std::vector<int> lastSeen(Callers, -1);  // touched by the writer's jobs, one at a time
    std::atomic<bool> outOfOrder{false};
    std::atomic<bool> submitting{true};
    std::vector<std::thread> callers;
    for (int c = 0; c < Callers; ++c)
        callers.emplace_back([&, c] {
            for (int j = 0; j < JobsEach; ++j) {
                // Keys of their own: no job takes another's place.
                writer.Submit(std::to_string(c) + "/" + std::to_string(j), [&, c, j] {
                    if (lastSeen[c] != j - 1) outOfOrder = true;
                    lastSeen[c] = j;
                    ++ran;
                });
                if (j % 50 == 0) writer.Wait();
            }
        });
    std::thread stopper([&] {
        while (submitting) writer.Stop();
    });
    for (auto& t : callers) t.join();
    submitting = false;
    stopper.join();
    auto waited = std::async(std::launch::async, [&] { writer.Wait(); });
    if (waited.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "a job was left without a thread to run it";
        std::_Exit(1);  // the waiting thread can never be joined
    }
    EXPECT_EQ(ran.load(), Callers * JobsEach);
    EXPECT_FALSE(outOfOrder);
    EXPECT_EQ(writer.Pending(), 0u);
}
