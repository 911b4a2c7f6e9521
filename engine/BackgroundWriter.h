#pragma once
// One thread for the slow work of writing files (deriving keys, encrypting, flushing to the
// disk), so that the main thread never waits on a disk. Jobs run one at a time, in the order
// they were handed in. A job handed in under the key of a job that has not started yet takes
// that job's place in the line: of two versions of a file, only the newer is worth writing. The
// thread starts with the first job and finishes every job before it stops. A build without
// threads (the browser's) runs each job as it is handed in, in the same order.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

class BackgroundWriter {
  public:
    BackgroundWriter() = default;
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // The writer the game's files share.
    static BackgroundWriter& Shared();

    void Submit(std::string key, std::function<void()> job);
    // Returns once no job is waiting or running. Not from inside a job.
    void Wait();
    // Waits, then ends the thread (what the jobs' libraries keep per thread goes with it); the
    // next job starts a new one.
    void Stop();
    size_t Pending() const;  // jobs waiting or running
    // Jobs that were dropped because a newer one took their place.
    uint64_t Replaced() const;

  private:
    struct Job {
        std::string key;
        std::function<void()> run;
    };
    void Run();
    static void RunJob(Job& job);

    mutable std::mutex _mutex;
    std::condition_variable _work, _idle;
    std::deque<Job> _waiting;
    bool _busy = false;  // a job is running
    bool _stopping = false;
    uint64_t _replaced = 0;
    std::thread _thread;
};

}  // namespace engine
