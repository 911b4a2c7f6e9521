/*
 * Checks how a Singleton manager is found, created and ended, and how the boot component starts
 * its services. The singleton tests build a TestWorld, call Instance, and look at where the object
 * lives or what was logged; a type ended by quitting or destruction is usable again in the next
 * world. The teardown test calls Instance from OnDestroy while the world is going down. The boot
 * tests register services before adding GameManager, because adding it already starts the
 * dependency check. Services outlive a world, so these tests clear the registry themselves.
 */
#include <gtest/gtest.h>

#include "core/GameManager.h"
#include "core/Singleton.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "scenes/SceneManager.h"
#include "sdk/Services.h"
#include "sdk/analytics/EventAnalytics.h"
#include "sdk/social/Social.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro {
// Singleton state is kept per type, so one of these can be shut down while another can still be
// created.
class ProbeManager : public Singleton<ProbeManager> {};
class OtherManager : public Singleton<OtherManager> {};
class UnaskedManager : public Singleton<UnaskedManager> {};
class LateManager : public Singleton<LateManager> {};
}  // namespace Kelvarro

using namespace Kelvarro;
using Kelvarro::Testing::TestWorld;

TEST(Singleton, CreatesOneSurvivingObjectNamedAfterTheTypeOnFirstUse) {
    TestWorld t;
    ProbeManager* first = ProbeManager::Instance();
    ASSERT_NE(first, nullptr);
    // The name is the type with its namespace, joined by a dot, plus a fixed suffix.
    EXPECT_EQ(first->GetGameObject().Name(), "Kelvarro.ProbeManager (Singleton)");
    EXPECT_EQ(first->GetGameObject().GetScene(), &t.World().DontDestroyOnLoadScene());
    EXPECT_EQ(ProbeManager::Instance(), first);
    EXPECT_EQ(t.World().FindObjectsOfType<ProbeManager>().size(), 1u);
}

TEST(Singleton, FindsTheSceneInstanceAndCreatesNothing) {
    TestWorld t;
    engine::GameObject* holder = engine::GameObject::Create("holder");
    // The component is in the world before Instance is first called, so Instance finds it and has
    // no reason to make one.
    auto* mine = holder->AddComponent<ProbeManager>();
    EXPECT_EQ(ProbeManager::Instance(), mine);
    EXPECT_EQ(holder->GetScene(), t.World().ActiveScene())
        << "a found instance is not moved to the survivors";
    EXPECT_EQ(t.World().DontDestroyOnLoadScene().RootCount(), 0);
}

TEST(Singleton, QuitShutsDownExistingManagerTypesOnly) {
    TestWorld t;
    ProbeManager::Instance();
    t.World().NotifyQuit();
    // The capture starts after the quit, so the two warnings counted below come from the two
    // refused calls: one per call, not one per type.
    engine::LogCapture log;
    EXPECT_EQ(ProbeManager::Instance(), nullptr);
    EXPECT_EQ(ProbeManager::Instance(), nullptr);
    EXPECT_EQ(
        log.Count(
            engine::LogLevel::Warning,
            "[Singleton] Instance 'Kelvarro.ProbeManager' already destroyed. Returning null."),
        2);
    EXPECT_NE(OtherManager::Instance(), nullptr)
        << "a type with no instance at quit is still created";
}

TEST(Singleton, DestroyingTheInstanceEndsTheTypeEvenWithAnotherAround) {
    TestWorld t;
    auto* a = engine::GameObject::Create("a")->AddComponent<ProbeManager>();
    engine::GameObject::Create("b")->AddComponent<ProbeManager>();
    // This call settles on a as the instance, which makes a's destruction, and not b's, the one
    // that ends the type.
    ASSERT_EQ(ProbeManager::Instance(), a);
    engine::Destroy(&a->GetGameObject());
    t.Frame();
    engine::LogCapture log;
    // Component b is still alive, but Instance does not fall back to it: the type is over for this
    // world.
    EXPECT_EQ(ProbeManager::Instance(), nullptr);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);
}

TEST(Singleton, AManagerNobodyAskedForStillStartsFreshInTheNextWorld) {
    {
        TestWorld t;
        engine::GameObject::Create("holder")->AddComponent<UnaskedManager>();
        t.World().NotifyQuit();  // its type shuts down though Instance was never called
    }
    // Built after the first world's scope has closed. The missing warning shows that the shutdown
    // mark was not carried over.
    TestWorld next;
    engine::LogCapture log;
    EXPECT_NE(UnaskedManager::Instance(), nullptr);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);
}

// The end of the game: a component that reaches for a manager while the world is torn down.
namespace {

// Asks for a manager nobody made yet when it goes, as a listener unsubscribing would.
struct LateCaller : engine::Component {
    // Points to a flag outside the world, because the component no longer exists when the test
    // reads it.
    bool* reached;
    explicit LateCaller(bool* flag) : reached(flag) {}
    void OnDestroy() override {
        // The result is not looked at. The test needs the call to return, so that the flag on the
        // next line gets set.
        LateManager::Instance();
        *reached = true;
    }
};

TEST(Teardown, AManagerMadeWhileTheWorldGoesDoesNotUpsetTheTeardown) {
    bool reached = false;
    {
        Testing::TestWorld t;
        // Sixteen roots in all: one more makes the scene's list grow.
        for (int i = 0; i < 14; ++i) engine::GameObject::Create("filler");
        engine::GameObject::Create("caller")->AddComponent<LateCaller>(&reached);
        // With 14 fillers and the caller this makes 16 roots. It is created after the caller so
        // that teardown still has a root to visit once LateManager's object may have made the list
        // grow.
        engine::GameObject::Create("after");
        t.Frame();
    }
    EXPECT_TRUE(reached);
}

}  // namespace

// Puts a recording analytics service and a local social service in place, so a test decides when
// the dependency check finishes and with which status.
struct Boot : ::testing::Test {
    void SetUp() override {
        sdk::Services::Clear();
        auto analytics = std::make_unique<sdk::RecordingEventAnalytics>();
        // The raw pointer is taken before the move, as analytics is empty afterwards. The registry
        // owns the object, so recorder is valid until Services::Clear.
        recorder = analytics.get();
        sdk::Services::Set<sdk::EventAnalytics>(std::move(analytics));
        sdk::Services::Set<sdk::Social>(sdk::MakeLocalSocial());
    }
    void TearDown() override { sdk::Services::Clear(); }
    sdk::RecordingEventAnalytics* recorder = nullptr;
};

TEST_F(Boot, AvailableDependenciesEnableCollectionAndSetTheFlag) {
    TestWorld t;
    engine::GameObject::Create("gm")->AddComponent<GameManager>();
    EXPECT_EQ(engine::Application::TargetFrameRate(), 60);
    // No frame has run yet: the check was started by AddComponent itself.
    EXPECT_EQ(recorder->checks, 1);
    EXPECT_EQ(sdk::Services::Get<sdk::Social>()->InitCalls(), 1);
    EXPECT_FALSE(GameManager::AnalyticsReady());
    // The flag and the collection switch wait for the answer, which arrives here within the call.
    recorder->Complete();
    EXPECT_TRUE(GameManager::AnalyticsReady());
    EXPECT_TRUE(recorder->collectionEnabled);
}

TEST_F(Boot, AnyOtherStatusLeavesAnalyticsOff) {
    // The status is set before GameManager exists, so the check cannot see the default one.
    recorder->status = sdk::DependencyStatus::UnavailableUpdateRequired;
    TestWorld t;
    engine::GameObject::Create("gm")->AddComponent<GameManager>();
    recorder->Complete();
    // Further frames must not turn analytics on after a refusal.
    t.Frame(5);
    EXPECT_FALSE(GameManager::AnalyticsReady());
    EXPECT_FALSE(recorder->collectionEnabled);
}

// Does not use the Boot fixture, because it needs the installed local services in place of the
// recorder.
TEST(BootLocal, TheLocalBackEndAnswersAvailableFromAWorker) {
    sdk::Services::Clear();
    sdk::InstallLocalServices();
    {
        // The world has to outlive the Clear below, so that GameManager is still there when the
        // worker's answer arrives.
        TestWorld t;
        engine::GameObject::Create("gm")->AddComponent<GameManager>();
        // The worker is joined when the service goes; then the flag must be set.
        sdk::Services::Clear();
        EXPECT_TRUE(GameManager::AnalyticsReady());
    }
}
