// Timed sequences on a manual clock at 60 frames per second.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/sequence/Sequence.h"
#include "engine/sequence/SequenceSystem.h"

using namespace engine;

namespace {

// A sixtieth of a second, so 6 frames make 0.1 s and 60 make 1 s; the frame counts in the tests
// follow from this.
constexpr double Frame = 1.0 / 60.0;

struct Host : Component {};

// Sets a flag when the sequence's frame is destroyed, the way a stopped sequence's locals go.
struct Alive {
    // Shared with the test, so the flag can still be read after the guard and the sequence's frame
    // are gone.
    std::shared_ptr<bool> flag;
    ~Alive() {
        if (flag) *flag = false;
    }
};

struct SequenceTest : ::testing::Test {
    World world;
    // Members are initialised in declaration order, so the world exists before this object is
    // created.
    Host* host = GameObject::Create("host")->AddComponent<Host>();
    std::vector<int> log;
    int frame = 0;

    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            world.GetManualClock()->Advance(Frame);
            // Counted before the world ticks, so a sequence resumed by the first tick logs 1, not
            // 0.
            ++frame;
            world.Tick();
        }
    }

    // Logs the frame number at the start, after the wait and one frame later: a 0.1 s wait at
    // normal speed gives 0, 6, 7.
    Sequence Steps(float wait, bool realtime) {
        log.push_back(frame);
        if (realtime)
            co_await WaitRealtime(wait);
        else
            co_await WaitSeconds(wait);
        log.push_back(frame);
        co_await NextFrame();
        log.push_back(frame);
    }
};

TEST_F(SequenceTest, RunsToItsFirstWaitAtOnceAndResumesInTheFirstFrameAfterTheWait) {
    SequenceId id = StartSequence(*host, Steps(0.1f, false));
    EXPECT_EQ(log, (std::vector<int>{0}));
    EXPECT_TRUE(IsSequenceRunning(id));
    // 5 frames are about 0.083 s, still short of the wait.
    Tick(5);
    EXPECT_EQ(log.size(), 1u);
    Tick();  // 6 frames of 1/60 s: 0.1 s have passed
    EXPECT_EQ(log, (std::vector<int>{0, 6}));
    Tick();
    EXPECT_EQ(log, (std::vector<int>{0, 6, 7}));
    EXPECT_FALSE(IsSequenceRunning(id));
    EXPECT_EQ(world.GetSystem<SequenceSystem>().RunningCount(), 0u);
}

TEST_F(SequenceTest, GameWaitsStretchWithTheTimeScaleRealWaitsDoNot) {
    world.GetTime().timeScale = 0.5f;
    StartSequence(*host, Steps(0.1f, false));
    // At half speed a frame adds 1/120 s of game time, so 0.1 s takes 12 frames; 11 give about
    // 0.092 s.
    Tick(11);
    EXPECT_EQ(log.size(), 1u);
    Tick();
    EXPECT_EQ(log.back(), 12);
    // Lets the first sequence write its last entry before the log is cleared, or it would turn up
    // among the second one's.
    Tick();

    log.clear();
    frame = 0;
    StartSequence(*host, Steps(0.1f, true));
    Tick(6);
    EXPECT_EQ(log, (std::vector<int>{0, 6}));
}

TEST_F(SequenceTest, AZeroWaitAndNextFrameStillWaitForTheNextFrame) {
    StartSequence(*host, Steps(0, false));
    EXPECT_EQ(log.size(), 1u);
    Tick();
    EXPECT_EQ(log, (std::vector<int>{0, 1}));
    Tick();
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2}));
}

TEST_F(SequenceTest, DestroyingTheComponentStopsItsSequences) {
    auto alive = std::make_shared<bool>(true);
    bool reachedEnd = false;
    // The flag is a by-value parameter, so the sequence's frame owns a copy. Captures stay in the
    // lambda object, which must therefore outlive the sequence.
    auto body = [&](std::shared_ptr<bool> flag) -> Sequence {
        Alive guard{flag};
        co_await WaitSeconds(1);
        reachedEnd = true;
    };
    StartSequence(*host, body(alive));
    Host* other = GameObject::Create("other")->AddComponent<Host>();
    bool otherDone = false;
    auto second = [&]() -> Sequence {
        co_await WaitSeconds(0.5f);
        otherDone = true;
    };
    StartSequence(*other, second());
    Tick(10);
    Destroy(&host->GetGameObject());
    // 70 frames in all, about 1.17 s: both waits would be over by now, so only the destruction
    // explains why the first never reached its end.
    Tick(60);
    EXPECT_FALSE(reachedEnd);
    EXPECT_FALSE(*alive);  // its locals were destroyed
    EXPECT_TRUE(otherDone);
}

TEST_F(SequenceTest, StopSequenceAndStopAll) {
    // Has no end of its own, so only a stop keeps its tag out of the log.
    auto forever = [&](int tag) -> Sequence {
        for (;;) {
            co_await NextFrame();
            log.push_back(tag);
        }
    };
    SequenceId a = StartSequence(*host, forever(1));
    StartSequence(*host, forever(2));
    Tick();
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    StopSequence(a);
    EXPECT_FALSE(IsSequenceRunning(a));
    Tick();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 2}));
    StopAllSequences(*host);
    Tick(3);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(SequenceTest, ASequenceMayStartAnotherAndMayStopItself) {
    // Captured by reference because the id is known only once StartSequence returns; outer reads
    // it after its first wait, when it has been set.
    SequenceId self = 0;
    auto inner = [&]() -> Sequence {
        log.push_back(10);
        co_await NextFrame();
        log.push_back(11);
    };
    auto outer = [&]() -> Sequence {
        StartSequence(*host, inner());
        co_await NextFrame();
        log.push_back(20);
        StopSequence(self);
        co_await NextFrame();
        log.push_back(21);  // never reached
    };
    self = StartSequence(*host, outer());
    // The first frame resumes outer, which logs 20, then inner, which logs 11; two more frames
    // give 21 the chance to appear if the stop had failed.
    Tick(3);
    // Sequences resume in the order they were started.
    EXPECT_EQ(log, (std::vector<int>{10, 20, 11}));
}

TEST_F(SequenceTest, AnErrorInsideASequenceIsLoggedAndEndsIt) {
    LogCapture capture;
    auto failing = [&]() -> Sequence {
        // Puts the throw inside a later tick rather than inside StartSequence.
        co_await NextFrame();
        throw std::runtime_error("broken step");
    };
    SequenceId id = StartSequence(*host, failing());
    Tick();
    EXPECT_FALSE(IsSequenceRunning(id));
    EXPECT_EQ(capture.Count(LogLevel::Error, "broken step"), 1);
}

}  // namespace
