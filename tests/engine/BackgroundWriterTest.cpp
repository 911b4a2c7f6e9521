// The background writer: jobs in the order given, a waiting job replaced by a newer one of the
// same key, a throwing job that does not stop the line, and a writer that finishes its jobs
// before it goes. A gate job holds the thread so that what waits behind it is known.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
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
