// The program's frame: what runs in it, in which order, and when the run is over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/FrameStep.h"
#include "app/Game.h"
#include "engine/Application.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro {
namespace {

// Writes each call a driver gets into a log shared with the test, so the order across several
// drivers can be compared as one list. The log is borrowed and must outlive the recorder. A
// negative finishAfter makes a driver that never ends.
struct Recorder : FrameDriver {
    Recorder(std::string name, std::vector<std::string>* log, int finishAfter = -1)
        : name(std::move(name)), log(log), finishAfter(finishAfter) {}
    void BeforeFrame(engine::World& world, int64_t frame) override {
        // Both counters are logged because they differ: frame is the number handed in, frameCount
        // is the world's own. "before 1 at 0" followed by "after 1 at 1" shows the game stepped
        // between the two calls.
        log->push_back(name + " before " + std::to_string(frame) + " at " +
                       std::to_string(world.GetTime().frameCount));
    }
    void AfterFrame(engine::World& world, int64_t frame) override {
        log->push_back(name + " after " + std::to_string(frame) + " at " +
                       std::to_string(world.GetTime().frameCount));
        // Set only after the frame, so a recorder with finishAfter 2 is still unfinished while
        // frame 2 runs.
        seen = frame;
    }
    bool Finished() const override { return finishAfter >= 0 && seen >= finishAfter; }
    bool Ends() const override { return finishAfter >= 0; }
    bool Report() override {
        log->push_back(name + " reports");
        return passes;
    }
    std::string name;
    bool passes = true;
    std::vector<std::string>* log;
    int finishAfter;
    int64_t seen = 0;
};

// Members are destroyed in reverse order, so the drivers go before the log they point to, and the
// game before its data folder.
struct FrameStepTest : ::testing::Test {
    Testing::TempDataDir dir;
    Game game;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<FrameDriver>> drivers;
};

// Every driver reports when the run ends, even after one found the run failed.
TEST_F(FrameStepTest, EveryDriverReportsAndOneFailureFailsTheRun) {
    for (bool firstPasses : {true, false}) {
        log.clear();
        drivers.clear();
        auto first = std::make_unique<Recorder>("a", &log);
        first->passes = firstPasses;
        drivers.push_back(std::move(first));
        drivers.push_back(std::make_unique<Recorder>("b", &log));
        FrameStep step(game, drivers, {.frames = 0});
        // With "a" failing and "b" passing the result is still false, and the log check below
        // proves that "b" was asked all the same.
        EXPECT_EQ(step.Report(), firstPasses);
        EXPECT_EQ(log, (std::vector<std::string>{"a reports", "b reports"}));
    }
}

TEST_F(FrameStepTest, InputThenDriversAroundTheGamesStepThenThePicture) {
    drivers.push_back(std::make_unique<Recorder>("a", &log));
    drivers.push_back(std::make_unique<Recorder>("b", &log));
    FrameStep step(game, drivers, {.frames = 2});
    step.SetInput([&](engine::World&) {
        log.push_back("input");
        return true;
    });
    step.SetPresent([&](engine::World& w) {
        log.push_back("present at " + std::to_string(w.GetTime().frameCount));
    });
    EXPECT_TRUE(step.Step());
    // False means that no further frame follows, not that nothing ran: the log below holds the
    // whole of frame 2. The third call runs nothing, so Frames stays at 2.
    EXPECT_FALSE(step.Step()) << "two frames were asked for";
    EXPECT_FALSE(step.Step());
    EXPECT_EQ(step.Frames(), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"input", "a before 1 at 0", "b before 1 at 0",
                                             "a after 1 at 1", "b after 1 at 1", "present at 1",
                                             "input", "a before 2 at 1", "b before 2 at 1",
                                             "a after 2 at 2", "b after 2 at 2", "present at 2"}));
}

TEST_F(FrameStepTest, FinishedDriversGetThreeFramesToSettle) {
    drivers.push_back(std::make_unique<Recorder>("early", &log, 2));
    drivers.push_back(std::make_unique<Recorder>("late", &log, 5));
    FrameStep step(game, drivers, {});
    while (step.Step()) {
    }
    // Settling counts from the last driver to finish: 5 + 3 = 8. Counting from "early" would have
    // ended the run on frame 5.
    EXPECT_EQ(step.Frames(), 8) << "the last driver finished on frame 5";
}

// `--autoplay --levels N --script FILE`: the script never ends, the built-in player does.
TEST_F(FrameStepTest, ADriverThatNeverEndsDoesNotHoldTheRun) {
    drivers.push_back(std::make_unique<Recorder>("script", &log));
    drivers.push_back(std::make_unique<Recorder>("player", &log, 4));
    FrameStep step(game, drivers, {});
    // The limit of 100 keeps the test from hanging if the script driver were to hold the run open.
    for (int frame = 0; frame < 100 && step.Step(); ++frame) {
    }
    EXPECT_EQ(step.Frames(), 7) << "the player finished on frame 4";
}

TEST_F(FrameStepTest, ClosedInputOrAQuitEndTheRun) {
    {
        FrameStep step(game, drivers, {});
        step.SetInput([](engine::World&) { return false; });
        EXPECT_FALSE(step.Step());
        EXPECT_EQ(game.World().GetTime().frameCount, 0) << "no frame runs after the window closed";
    }
    {
        FrameStep step(game, drivers, {});
        // An empty driver list does not count as all drivers finished, so the run goes on.
        EXPECT_TRUE(step.Step());
        engine::Application::Quit();
        // The frame after the quit request is still run and counted, which makes two, but the step
        // answers false.
        EXPECT_FALSE(step.Step());
        // The request is static state, so it is cleared here. With it gone, the last check can
        // only pass if the step itself remembers that its run ended.
        engine::Application::ClearQuitRequest();
        EXPECT_EQ(step.Frames(), 2);
        EXPECT_FALSE(step.Step()) << "a run that is over stays over";
    }
    FrameStep none(game, drivers, {.frames = 0});
    EXPECT_FALSE(none.Step());
}

}  // namespace
}  // namespace Kelvarro
