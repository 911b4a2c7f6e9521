// A worker thread's task that throws: logged once with the worker's name, and the worker goes
// on with the next task instead of taking the program down.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/Log.h"
#include "sdk/common/SerialWorker.h"

namespace {

TEST(SerialWorker, ATaskThatThrowsIsLoggedOnceAndTheNextOneRuns) {
    engine::LogCapture log;
    int ran = 0;
    {
        sdk::SerialWorker worker("remote configuration");
        worker.Post([] { throw std::runtime_error("remote_config.json is a folder"); });
        worker.Post([] { throw 42; });  // not even a std::exception
        worker.Post([&] { ++ran; });
    }  // drains what is queued, then joins
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Error,
                        "remote configuration task failed: remote_config.json is a folder"),
              1);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "remote configuration task failed: "), 2);
    EXPECT_EQ(log.Entries().size(), 2u);
}

}  // namespace
