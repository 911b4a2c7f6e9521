// The stand-ins' one way of calling the game back: events posted from anywhere, delivered in
// order on the main thread by a receiver that goes when its service goes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/World.h"
#include "sdk/common/EventPump.h"
#include "tests/support/TestWorld.h"

namespace sdk {
namespace {

struct Service;

struct Receiver : engine::Component {
    explicit Receiver(Service* s) : service(s) {}
    void Detach() { service = nullptr; }
    Service* service;
};

struct Service {
    EventPump<Receiver> pump{"ServiceEvents"};
};

// A listener that throws costs the game that event only: the ones behind it come at the next
// delivery, and events posted while delivering (here from another thread too) wait for it.
TEST(EventPump, DeliversInOrderAndLosesNothingBehindAThrowingListener) {
    EventQueue queue;
    std::vector<std::string> heard;
    queue.Post([&] { heard.push_back("first"); });
    queue.Post([&] {
        queue.Post([&] { heard.push_back("posted by second"); });
        throw std::runtime_error("a listener failed");
    });
    queue.Post([&] { heard.push_back("third"); });
    EXPECT_THROW(queue.DispatchPending(), std::runtime_error);
    EXPECT_EQ(heard, std::vector<std::string>{"first"});
    std::thread([&] { queue.Post([&] { heard.push_back("from a worker"); }); }).join();
    queue.DispatchPending();
    EXPECT_EQ(heard,
              (std::vector<std::string>{"first", "third", "posted by second", "from a worker"}));
}

TEST(EventPump, OneReceiverSurvivesSceneLoadsAndGoesWithItsService) {
    Kelvarro::Testing::TestWorld t;
    auto service = std::make_unique<Service>();
    service->pump.EnsureReceiver(service.get());
    Receiver* receiver = service->pump.GetReceiver();
    ASSERT_TRUE(receiver);
    service->pump.EnsureReceiver(service.get());
    EXPECT_EQ(service->pump.GetReceiver(), receiver);
    EXPECT_EQ(receiver->GetGameObject().GetScene(), &t.World().DontDestroyOnLoadScene());
    engine::Ref<Receiver> held = receiver;
    service.reset();
    EXPECT_EQ(receiver->service, nullptr) << "detached at once";
    t.Frame();
    EXPECT_FALSE(held);
}

}  // namespace
}  // namespace sdk
