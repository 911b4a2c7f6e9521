#pragma once
// A headless world with recording doubles of every outside service, and helpers to move real
// time on in steps that keep the clocks exact.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/GameManager.h"
#include "data/Profile.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "sdk/Services.h"
#include "sdk/ads/RecordingAdMediation.h"
#include "sdk/analytics/DesignAnalytics.h"
#include "sdk/analytics/EventAnalytics.h"
#include "sdk/attribution/RecordingAttribution.h"
#include "sdk/java/RecordingJavaBridge.h"
#include "sdk/remoteconfig/RecordingRemoteConfig.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {

class ServicesTest : public ::testing::Test {
  protected:
    ServicesTest() {
        sdk::Services::Clear();
        eventAnalytics =
            Install<sdk::EventAnalytics>(std::make_unique<sdk::RecordingEventAnalytics>());
        design = Install<sdk::DesignAnalytics>(std::make_unique<sdk::RecordingDesignAnalytics>());
        remote = Install<sdk::RemoteConfig>(std::make_unique<sdk::RecordingRemoteConfig>());
        attribution = Install<sdk::Attribution>(std::make_unique<sdk::RecordingAttribution>());
        ads = Install<sdk::AdMediation>(std::make_unique<sdk::RecordingAdMediation>());
        engine::Application::SetInternetReachability(
            engine::Application::NetworkReachability::ReachableViaLocalAreaNetwork);
    }
    ~ServicesTest() override {
        world.reset();
        sdk::Services::Clear();
        engine::Application::SetInternetReachability(
            engine::Application::NetworkReachability::ReachableViaLocalAreaNetwork);
    }

    template <class I, class T>
    T* Install(std::unique_ptr<T> service) {
        T* raw = service.get();
        sdk::Services::Set<I>(std::move(service));
        return raw;
    }

    // Makes the analytics back end ready, as the boot component does when its check passes.
    void MakeAnalyticsReady() {
        engine::GameObject::Create("GameManager")->AddComponent<GameManager>()->SetEnabled(false);
        eventAnalytics->Complete();
        ASSERT_TRUE(GameManager::AnalyticsReady());
    }

    // Frames of a quarter second (exact in binary) until real time reaches `seconds`.
    void RunUntil(float seconds) {
        while (engine::Time::RealtimeSinceStartup() < seconds) world->Frame(1, 0.25);
    }
    // For answers from a service's worker thread: a bounded wait on a condition.
    static bool WaitUntil(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::yield();
        }
        return true;
    }
    float Now() const { return engine::Time::RealtimeSinceStartup(); }

    // The studio's own reports (a session's start and end, every format's load and show, a
    // level's progress, purchases, coins, caught failures) come beside the advertising events
    // most tests follow; tests of those reports read them on their own.
    static bool StudioReport(const std::string& name) {
        static const std::set<std::string> names{
            "first_open",     "session_start",  "session_end", "level_start",
            "level_fight",    "level_end",      "level_next",  "ad_load_requested",
            "ad_load_filled", "ad_load_failed", "ad_shown",    "ad_clicked",
            "ad_closed",      "ad_rewarded",    "iap_started", "iap_succeeded",
            "iap_failed",     "coins_earned",   "coins_spent", "error"};
        return names.count(name) > 0;
    }
    // Design events arrive at once, whatever the back end's readiness: the events logged so far,
    // the studio's reports left out.
    std::vector<std::string> Logged() const { return Without(design->events, false); }
    std::vector<std::string> TakeLogged() {
        return Without(std::exchange(design->events, {}), false);
    }
    // What reached the event-analytics back end, the studio's reports left out.
    std::vector<sdk::RecordingEventAnalytics::Logged> BackEndEvents() const {
        std::vector<sdk::RecordingEventAnalytics::Logged> kept;
        for (const auto& e : eventAnalytics->events)
            if (!StudioReport(e.name)) kept.push_back(e);
        return kept;
    }
    // The studio's reports alone.
    std::vector<std::string> Reports() const { return Without(design->events, true); }
    static std::vector<std::string> Without(const std::vector<std::string>& names, bool reports) {
        std::vector<std::string> kept;
        for (const std::string& n : names)
            if (StudioReport(n) == reports) kept.push_back(n);
        return kept;
    }

    TempDataDir dir;
    sdk::java::RecordingJavaBridge* bridge = nullptr;
    sdk::java::ScopedBridge scopedBridge{[this] {
        auto b = std::make_unique<sdk::java::RecordingJavaBridge>();
        bridge = b.get();
        return b;
    }()};
    sdk::RecordingEventAnalytics* eventAnalytics;
    sdk::RecordingDesignAnalytics* design;
    sdk::RecordingRemoteConfig* remote;
    sdk::RecordingAttribution* attribution;
    sdk::RecordingAdMediation* ads;
    std::unique_ptr<TestWorld> world = std::make_unique<TestWorld>();
};

}  // namespace Kelvarro::Testing
