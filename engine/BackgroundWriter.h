#pragma once
// One thread for the slow work of writing files (deriving keys, encrypting, flushing to the
// disk), so that the main thread never waits on a disk. Jobs run one at a time, in the order
// they were handed in. A job handed in under the key of a job that has not started yet takes
// that job's place in the line: of two versions of a file, only the newer is worth writing.
//
// The thread is made when a job comes and none is running, before the job joins the line, and
// it finishes every job before it stops. When no thread can be made (the system is out of
// threads or memory), the job runs at once on the thread that handed it in, and the writer
// says so once; the next job tries again. A build without threads (the browser's) runs each
// job as it is handed in, in the same order. Every member may be called from any thread,
// except Wait and Stop from inside a job.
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
    // Makes the writer's thread running `body`; throws std::system_error when it cannot.
    using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

    BackgroundWriter() = default;
    // Tests make thread creation fail through this.
    explicit BackgroundWriter(ThreadStarter starter) : _starter(std::move(starter)) {}
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // The writer the game's files share.
    static BackgroundWriter& Shared();

    void Submit(std::string key, std::function<void()> job);
    // Returns once no job is waiting or running.
    void Wait();
    // Waits, then ends the thread (what the jobs' libraries keep per thread goes with it); the
    // next job starts a new one. A job handed in meanwhile from another thread is run all the
    // same, by this thread before it ends or by the next one.
    void Stop();
    size_t Pending() const;  // jobs waiting or running
    // Jobs that were dropped because a newer one took their place.
    uint64_t Replaced() const;
    // Jobs that ran on the thread that handed them in, for want of a thread of the writer's.
    uint64_t RanInPlace() const;

  private:
    struct Job {
        std::string key;
        std::function<void()> run;
    };
    void Run(uint64_t generation);
    // Runs the waiting jobs on the calling thread; called and returns with `lock` held.
    void RunInPlace(std::unique_lock<std::mutex>& lock);
    static void RunJob(Job& job);

    ThreadStarter _starter;
    mutable std::mutex _mutex;
    std::condition_variable _work, _idle;
    std::deque<Job> _waiting;
    bool _busy = false;     // a job is running
    bool _running = false;  // a thread is in its loop, or a caller runs the line in place
    // Each thread has a number; a thread whose number is not above `_retired` ends once the
    // line is empty.
    uint64_t _generation = 0;
    uint64_t _retired = 0;
    uint64_t _replaced = 0;
    uint64_t _ranInPlace = 0;
    bool _toldNoThread = false;
    std::thread _thread;  // the newest thread, until it is joined
};

}  // namespace engine
