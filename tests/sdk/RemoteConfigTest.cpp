#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "SdkTestSupport.h"
#include "sdk/remoteconfig/RemoteConfig.h"
#include "tests/support/TestWorld.h"

namespace {

struct Conversion {
    std::string text;
    double asDouble;
    int64_t asLong;
    bool asBool;
};

TEST(ConfigValue, ReadsTextAsEachType) {
    const Conversion cases[] = {
        {"45", 45.0, 45, false},
        {"30.5", 30.5, 0, false},
        {"-7", -7.0, -7, false},
        {"4294967306", 4294967306.0, 4294967306LL, false},
        {"99999999999999999999", 1e20, 0, false},  // beyond 64 bits: not a long
        {"true", 0, 0, true},
        {"YES", 0, 0, true},
        {"1", 1, 1, true},
        {"off", 0, 0, false},
        {"", 0, 0, false},
        {"abc", 0, 0, false},
        {" 12 ", 12, 12, false},
    };
    for (const auto& c : cases) {
        sdk::ConfigValue v{c.text, sdk::ValueSource::Remote};
        EXPECT_DOUBLE_EQ(v.DoubleValue(), c.asDouble) << c.text;
        EXPECT_EQ(v.LongValue(), c.asLong) << c.text;
        EXPECT_EQ(v.BooleanValue(), c.asBool) << c.text;
        EXPECT_EQ(v.StringValue(), c.text);
    }
}

TEST(ConfigValue, DefaultsKeepTheirValueAsText) {
    EXPECT_EQ(sdk::ConfigDefaultText(45.0f), "45");
    EXPECT_EQ(sdk::ConfigDefaultText(30.5f), "30.5");
    EXPECT_EQ(sdk::ConfigDefaultText(int32_t{10}), "10");
    EXPECT_EQ(sdk::ConfigDefaultText(true), "true");
    EXPECT_EQ(sdk::ConfigDefaultText(std::string("3c8e20b7d")), "3c8e20b7d");
}

// Both numeric reads take the same text the same way.
TEST(ConfigValue, SignedTextReadsAlikeAsDoubleAndLong) {
    struct Case {
        const char* text;
        double asDouble;
        int64_t asLong;
    };
    const Case cases[] = {{"+45", 45, 45}, {"+-5", 0, 0}, {"+", 0, 0}, {"-5", -5, -5}};
    for (const Case& c : cases) {
        sdk::ConfigValue v{c.text, sdk::ValueSource::Remote};
        EXPECT_DOUBLE_EQ(v.DoubleValue(), c.asDouble) << c.text;
        EXPECT_EQ(v.LongValue(), c.asLong) << c.text;
    }
}

// Runs both operations and waits for their answers; returns the fetch status.
struct Answers {
    sdk::TaskStatus defaultsStatus{}, fetchStatus{};
    bool activated = false;
    std::thread::id defaultsThread, fetchThread;
};

Answers SetDefaultsThenFetch(sdk::RemoteConfig& config, sdk::ConfigDefaults defaults) {
    Answers run;
    std::mutex m;
    std::atomic<int> answers{0};
    config.SetDefaultsAsync(std::move(defaults), [&](sdk::TaskStatus status) {
        {
            std::lock_guard lock(m);
            run.defaultsStatus = status;
            run.defaultsThread = std::this_thread::get_id();
        }
        ++answers;
        config.FetchAndActivateAsync([&](sdk::TaskStatus s, bool activated) {
            {
                std::lock_guard lock(m);
                run.fetchStatus = s;
                run.activated = activated;
                run.fetchThread = std::this_thread::get_id();
            }
            ++answers;
        });
    });
    EXPECT_TRUE(sdktest::WaitUntil([&] { return answers == 2; }));
    std::lock_guard lock(m);
    return run;
}

const sdk::ConfigDefaults kDefaults = {{"ironsource_id", std::string("3c8e20b7d")},
                                       {"interstitial_capping_time", 45.0f},
                                       {"games_for_interstitial", int32_t{10}},
                                       {"cheat_enabled", true}};

TEST(LocalRemoteConfig, RemoteFileOverridesDefaultsAndAnswersFromAWorker) {
    Kelvarro::Testing::TempDataDir dir;
    std::ofstream(dir.Path() / "remote_config.json")
        << R"({"interstitial_capping_time": 60.5, "games_for_interstitial": 4294967306, "cheat_enabled": false})";
    auto config = sdk::MakeLocalRemoteConfig();
    Answers run = SetDefaultsThenFetch(*config, kDefaults);

    EXPECT_EQ(run.defaultsStatus, sdk::TaskStatus::Succeeded);
    EXPECT_EQ(run.fetchStatus, sdk::TaskStatus::Succeeded);
    EXPECT_TRUE(run.activated);
    EXPECT_NE(run.defaultsThread, std::this_thread::get_id());
    EXPECT_NE(run.fetchThread, std::this_thread::get_id());

    EXPECT_DOUBLE_EQ(config->GetValue("interstitial_capping_time").DoubleValue(), 60.5);
    EXPECT_EQ(config->GetValue("games_for_interstitial").LongValue(), 4294967306LL);
    EXPECT_FALSE(config->GetValue("cheat_enabled").BooleanValue());
    EXPECT_EQ(config->GetValue("cheat_enabled").source, sdk::ValueSource::Remote);
    // Keys the file does not name keep their defaults.
    EXPECT_EQ(config->GetValue("ironsource_id").StringValue(), "3c8e20b7d");
    EXPECT_EQ(config->GetValue("ironsource_id").source, sdk::ValueSource::Default);
    EXPECT_EQ(config->GetValue("unknown").source, sdk::ValueSource::Static);
    EXPECT_EQ(config->GetValue("unknown").LongValue(), 0);
}

TEST(LocalRemoteConfig, MissingOrMalformedFileIsAFailedFetchThatKeepsDefaults) {
    for (const char* content : {static_cast<const char*>(nullptr), "{not json", "[1, 2]"}) {
        Kelvarro::Testing::TempDataDir dir;
        if (content) std::ofstream(dir.Path() / "remote_config.json") << content;
        auto config = sdk::MakeLocalRemoteConfig();
        Answers run = SetDefaultsThenFetch(*config, kDefaults);
        EXPECT_EQ(run.defaultsStatus, sdk::TaskStatus::Succeeded);
        EXPECT_EQ(run.fetchStatus, sdk::TaskStatus::Faulted) << (content ? content : "no file");
        EXPECT_FALSE(run.activated);
        EXPECT_EQ(config->GetValue("games_for_interstitial").LongValue(), 10);
        EXPECT_DOUBLE_EQ(config->GetValue("interstitial_capping_time").DoubleValue(), 45.0);
    }
}

TEST(LocalRemoteConfig, ASecondFetchOfTheSameValuesActivatesNothingNew) {
    Kelvarro::Testing::TempDataDir dir;
    std::ofstream(dir.Path() / "remote_config.json") << R"({"ironsource_id": "abcdef123"})";
    auto config = sdk::MakeLocalRemoteConfig();
    EXPECT_TRUE(SetDefaultsThenFetch(*config, kDefaults).activated);
    EXPECT_FALSE(SetDefaultsThenFetch(*config, kDefaults).activated);
    EXPECT_EQ(config->GetValue("ironsource_id").StringValue(), "abcdef123");
}

// remote_config.json is outside input: whatever it holds, a fetch answers and the values read
// are well defined.
const sdk::ConfigDefaults kTenGames = {{"games_for_interstitial", int32_t{10}}};

// A member nested far deeper than any setting could need must not take the service's thread
// down with it (turning it into text recursed once per level).
TEST(LocalRemoteConfig, DeeplyNestedMemberIsAFailedFetch) {
    Kelvarro::Testing::TempDataDir dir;
    const int depth = 200000;
    {
        std::ofstream out(dir.Path() / "remote_config.json");
        out << R"({"games_for_interstitial": 3, "ironsource_id": )" << std::string(depth, '[')
            << std::string(depth, ']') << "}";
    }
    auto config = sdk::MakeLocalRemoteConfig();
    EXPECT_EQ(SetDefaultsThenFetch(*config, kTenGames).fetchStatus, sdk::TaskStatus::Faulted);
    EXPECT_EQ(config->GetValue("games_for_interstitial").LongValue(), 10);
}

// Structured members a person may well write still read as their JSON text.
TEST(LocalRemoteConfig, ShallowStructuredMemberReadsAsItsText) {
    Kelvarro::Testing::TempDataDir dir;
    std::ofstream(dir.Path() / "remote_config.json")
        << R"({"games_for_interstitial": 3, "ironsource_id": {"a": [1, [2]]}})";
    auto config = sdk::MakeLocalRemoteConfig();
    EXPECT_EQ(SetDefaultsThenFetch(*config, kTenGames).fetchStatus, sdk::TaskStatus::Succeeded);
    EXPECT_EQ(config->GetValue("games_for_interstitial").LongValue(), 3);
    EXPECT_EQ(config->GetValue("ironsource_id").StringValue(), R"({"a":[1,[2]]})");
}

// A member written as null is no remote value: the default holds, not the text "null" (which
// would otherwise become the application key handed to the ad SDK).
TEST(LocalRemoteConfig, NullMemberKeepsTheDefault) {
    Kelvarro::Testing::TempDataDir dir;
    std::ofstream(dir.Path() / "remote_config.json") << R"({"games_for_interstitial": null})";
    auto config = sdk::MakeLocalRemoteConfig();
    EXPECT_EQ(SetDefaultsThenFetch(*config, kTenGames).fetchStatus, sdk::TaskStatus::Succeeded);
    EXPECT_EQ(config->GetValue("games_for_interstitial").StringValue(), "10");
    EXPECT_EQ(config->GetValue("games_for_interstitial").source, sdk::ValueSource::Default);
}

}  // namespace
