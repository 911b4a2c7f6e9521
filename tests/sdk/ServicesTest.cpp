// The table of services: they go in the reverse of their installation order, each while the
// ones before it are still there, and the table is not locked while one goes, so that a
// worker finishing its task can still look services up.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/Services.h"
#include "sdk/common/SerialWorker.h"

namespace {

std::vector<std::string> g_gone;

struct First {
    virtual ~First() { g_gone.push_back("first"); }
};
struct Second {
    virtual ~Second() { g_gone.push_back("second"); }
};

// A service whose worker is still busy when the table is cleared: its task waits until the
// service is being destroyed, then looks up the service installed before it.
struct Late {
    Late() {
        worker.Post([this] {
            std::unique_lock lock(mutex);
            released.wait(lock, [this] { return going; });
            sawFirst = sdk::Services::Get<First>() != nullptr;
            sawItself = sdk::Services::Get<Late>() != nullptr;
        });
    }
    ~Late() {
        {
            std::lock_guard lock(mutex);
            going = true;
        }
        released.notify_all();
        // `worker` is destroyed next: the task above runs to its end before it is joined.
    }
    static inline bool sawFirst = false, sawItself = true;
    std::mutex mutex;
    std::condition_variable released;
    bool going = false;
    sdk::SerialWorker worker{"late"};  // last: joined before the rest goes
};

TEST(Services, ClearStopsTheLastInstalledFirstWhileTheEarlierOnesAnswer) {
    sdk::Services::Clear();
    g_gone.clear();
    sdk::Services::Set<First>(std::make_unique<First>());
    sdk::Services::Set<Second>(std::make_unique<Second>());
    sdk::Services::Set<Late>(std::make_unique<Late>());
    sdk::Services::Clear();
    EXPECT_EQ(g_gone, (std::vector<std::string>{"second", "first"}));
    EXPECT_TRUE(Late::sawFirst) << "a worker lost the services installed before its own";
    EXPECT_FALSE(Late::sawItself) << "a service going away is no longer handed out";
    EXPECT_EQ(sdk::Services::Get<First>(), nullptr);
}

// Replacing a service: the old one goes outside the table's lock, so that its destructor (or
// its worker) may look services up; the new one is what they find.
struct Replaceable {
    explicit Replaceable(int id) : id(id) {}
    virtual ~Replaceable() {
        if (Replaceable* now = sdk::Services::Get<Replaceable>()) seenAtExit = now->id;
    }
    int id;
    static inline int seenAtExit = 0;
};

TEST(Services, AReplacedServiceGoesOutsideTheLock) {
    sdk::Services::Set<Replaceable>(std::make_unique<Replaceable>(1));
    sdk::Services::Set<Replaceable>(std::make_unique<Replaceable>(2));
    EXPECT_EQ(Replaceable::seenAtExit, 2);
    sdk::Services::Set<Replaceable>(nullptr);
    EXPECT_EQ(sdk::Services::Get<Replaceable>(), nullptr);
}

}  // namespace
