// The bus: one delivery per frame in announcement order, and the listener rules.
#include <gtest/gtest.h>

#include <any>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/EventManager.h"
#include "tests/support/TestWorld.h"

using namespace Kelvarro;
using Kelvarro::Testing::TestWorld;

namespace {

// Recorders share one log, so the order of its entries is the order in which listeners ran, across
// objects and methods.
struct Recorder {
    std::string name;
    std::vector<std::string>* log;
    // A payload "1" on recorder a logs "a:1", and an event without a payload logs just "a".
    // any_cast throws for a payload of another type, which is why the tests wrap theirs in
    // std::string: a bare "1" would be held as const char*.
    void OnEvent(const std::any& data) {
        log->push_back(name + (data.has_value() ? ":" + std::any_cast<std::string>(data) : ""));
    }
    void OnOther() { log->push_back(name + "-other"); }
};

class EventManagerTest : public ::testing::Test {
  protected:
    TestWorld world;
    // Members are built in declaration order, so Instance runs after the test's world exists. Keep
    // this below world.
    EventManager* bus = EventManager::Instance();
    std::vector<std::string> log;
    // The recorders hold a pointer to log, so log has to be declared before them to outlive them.
    Recorder a{"a", &log}, b{"b", &log}, c{"c", &log};
};

}  // namespace

TEST_F(EventManagerTest, DeliversOneEventPerFrameInAnnouncementOrder) {
    ASSERT_NE(bus, nullptr);
    bus->Subscribe(EventType::CoinAmountChanged, EventListener::Bind<&Recorder::OnEvent>(&a));
    bus->Subscribe(EventType::VipChanged, EventListener::Bind<&Recorder::OnEvent>(&a));
    bus->Annouce(EventType::CoinAmountChanged, std::string("1"));
    bus->Annouce(EventType::VipChanged, std::string("2"));
    bus->Annouce(EventType::CoinAmountChanged, std::string("3"));
    EXPECT_TRUE(log.empty());  // nothing within Annouce
    world.Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a:1"}));
    world.Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "a:2"}));
    world.Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "a:2", "a:3"}));
    // A fourth frame on an empty queue delivers nothing and repeats nothing.
    world.Frame();
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(EventManagerTest, EventsWithoutListenersAreDroppedOnePerFrame) {
    bus->Subscribe(EventType::ConfigsLoaded, EventListener::Bind<&Recorder::OnEvent>(&a));
    bus->Annouce(EventType::VipChanged);
    bus->Annouce(EventType::CoinAmountChanged);
    bus->Annouce(EventType::ConfigsLoaded);
    // An event nobody listens to still costs its frame: VipChanged and CoinAmountChanged use up
    // these two, and ConfigsLoaded waits for the third.
    world.Frame(2);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(bus->PendingCount(), 1u);
    world.Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST_F(EventManagerTest, ListenersRunInSubscriptionOrderAndOnceEach) {
    const auto la = EventListener::Bind<&Recorder::OnEvent>(&a);
    bus->Subscribe(EventType::NewItem, EventListener::Bind<&Recorder::OnEvent>(&c));
    bus->Subscribe(EventType::NewItem, la);
    bus->Subscribe(EventType::NewItem, la);  // the same listener twice
    bus->Subscribe(EventType::NewItem,
                   EventListener::Bind<&Recorder::OnOther>(&a));  // another method
    bus->Subscribe(EventType::NewItem, EventListener::Bind<&Recorder::OnEvent>(&b));
    // Five Subscribe calls leave four listeners. The second la is ignored, while OnOther on the
    // same object counts, so a listener is identified by object and method together.
    EXPECT_EQ(bus->ListenerCount(EventType::NewItem), 4);
    bus->Annouce(EventType::NewItem);
    world.Frame();
    // The repeated subscription neither adds a call nor moves a from its first place.
    EXPECT_EQ(log, (std::vector<std::string>{"c", "a", "a-other", "b"}));
}

TEST_F(EventManagerTest, UnsubscribeRules) {
    const auto la = EventListener::Bind<&Recorder::OnEvent>(&a);
    // Never subscribed: nothing changes, on an empty slot or a full one.
    bus->Unsubscribe(EventType::LevelComplete, la);
    bus->Subscribe(EventType::LevelComplete, EventListener::Bind<&Recorder::OnEvent>(&b));
    bus->Unsubscribe(EventType::LevelComplete, la);
    // The object is right but the method is not, so b's OnEvent stays. The call before it had the
    // right method and the wrong object.
    bus->Unsubscribe(EventType::LevelComplete, EventListener::Bind<&Recorder::OnOther>(&b));
    EXPECT_EQ(bus->ListenerCount(EventType::LevelComplete), 1);

    // Unsubscribing the only listener empties the slot: later events are dropped.
    bus->Subscribe(EventType::RestartLevel, la);
    bus->Unsubscribe(EventType::RestartLevel, la);
    EXPECT_EQ(bus->ListenerCount(EventType::RestartLevel), 0);
    bus->Annouce(EventType::RestartLevel);
    // The frame takes the event off the queue although there is nobody left to call, hence the
    // pending count of 0.
    world.Frame();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(bus->PendingCount(), 0u);
}

namespace {
// A listener that alters its own event's slot while that slot is being delivered: it adds late and
// removes itself.
struct Reentrant {
    EventManager* bus;
    Recorder* late;
    std::vector<std::string>* log;
    void OnEvent() {
        log->push_back("first");
        bus->Subscribe(EventType::ThemeChanged, EventListener::Bind<&Recorder::OnEvent>(late));
        bus->Unsubscribe(EventType::ThemeChanged, EventListener::Bind<&Reentrant::OnEvent>(this));
    }
};
std::vector<std::string>* g_freeLog = nullptr;
// A free function has no object to carry the log, so it goes through g_freeLog, which must be set
// before the event is delivered.
void FreeListener() {
    g_freeLog->push_back("free");
}
}  // namespace

TEST_F(EventManagerTest, ChangesDuringADeliveryTakeEffectFromTheNextEvent) {
    Reentrant first{bus, &b, &log};
    bus->Subscribe(EventType::ThemeChanged, EventListener::Bind<&Reentrant::OnEvent>(&first));
    bus->Subscribe(EventType::ThemeChanged, EventListener::Bind<&Recorder::OnEvent>(&a));
    bus->Annouce(EventType::ThemeChanged);
    bus->Annouce(EventType::ThemeChanged);
    world.Frame();
    // The first event goes to the listeners present when its delivery began. Recorder b, added
    // midway, is not called yet, and the removal of first does not make the loop skip a.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "a"}));
    world.Frame();
    // By the second event the slot holds a and then b, because the new listener joined at the end.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "a", "a", "b"}));
}

TEST_F(EventManagerTest, AThrowingListenerEndsThatDeliveryOnlyAndTheFrameGoesOn) {
    g_freeLog = &log;
    // Subscribed between FreeListener and recorder a, so the test can tell the listeners before
    // the throw from those after it.
    struct Thrower {
        void OnEvent() { throw std::runtime_error("listener failed"); }
    } thrower;
    bus->Subscribe(EventType::BuyCharacter, EventListener::Of<&FreeListener>());
    bus->Subscribe(EventType::BuyCharacter, EventListener::Bind<&Thrower::OnEvent>(&thrower));
    bus->Subscribe(EventType::BuyCharacter, EventListener::Bind<&Recorder::OnEvent>(&a));
    bus->Annouce(EventType::BuyCharacter);
    bus->Annouce(EventType::BuyCharacter);
    engine::LogCapture capture;
    // The exception has to be caught before it reaches the frame's caller, and it shows up as one
    // logged error instead.
    EXPECT_NO_THROW(world.Frame());
    EXPECT_EQ(capture.Count(engine::LogLevel::Error, "EventManager"), 1);
    // "free" had already run and is not undone. Recorder a came after the throw and misses this
    // event.
    EXPECT_EQ(log, (std::vector<std::string>{"free"}));
    EXPECT_EQ(bus->PendingCount(), 1u);  // not put back
    bus->Unsubscribe(EventType::BuyCharacter, EventListener::Bind<&Thrower::OnEvent>(&thrower));
    world.Frame();
    // With the thrower gone, the second event reaches both remaining listeners, which shows that
    // the failure did not cost them their subscriptions.
    EXPECT_EQ(log, (std::vector<std::string>{"free", "free", "a"}));
    // The log belongs to the fixture and dies with it, so the global must not keep pointing at it.
    g_freeLog = nullptr;
}

TEST_F(EventManagerTest, AnUnknownTypeIsRefusedWithAnError) {
    engine::LogCapture capture;
    bus->Subscribe(static_cast<EventType>(15), EventListener::Bind<&Recorder::OnEvent>(&a));
    // A negative value is tried as well, since a check against the upper bound alone would let it
    // through.
    bus->Subscribe(static_cast<EventType>(-1), EventListener::Bind<&Recorder::OnEvent>(&a));
    EXPECT_EQ(capture.Count(engine::LogLevel::Error), 2);
    // The errors were counted before this call, so the count of 2 covers the two Subscribe calls
    // alone.
    bus->Annouce(static_cast<EventType>(15));
    world.Frame();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(bus->PendingCount(), 0u);
}
