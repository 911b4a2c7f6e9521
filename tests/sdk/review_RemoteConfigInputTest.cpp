// remote_config.json is outside input: whatever it holds, a fetch answers and the values read
// are well defined.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>

#include "SdkTestSupport.h"
#include "sdk/remoteconfig/RemoteConfig.h"

namespace {

sdk::TaskStatus Fetch(sdk::RemoteConfig& config) {
    std::atomic<bool> done{false};
    std::atomic<sdk::TaskStatus> status{sdk::TaskStatus::Canceled};
    config.SetDefaultsAsync({{"games_for_interstitial", int32_t{10}}}, [&](sdk::TaskStatus) {
        config.FetchAndActivateAsync([&](sdk::TaskStatus s, bool) {
            status = s;
            done = true;
        });
    });
    EXPECT_TRUE(sdktest::WaitUntil([&] { return done.load(); }));
    return status;
}

// A member nested far deeper than any setting could need must not take the service's thread
// down with it (turning it into text recursed once per level).
TEST(ReviewRemoteConfigInput, DeeplyNestedMemberIsAFailedFetch) {
    sdktest::TempDataDir dir;
    const int depth = 200000;
    {
        std::ofstream out(dir / "remote_config.json");
        out << R"({"games_for_interstitial": 3, "ironsource_id": )" << std::string(depth, '[')
            << std::string(depth, ']') << "}";
    }
    auto config = sdk::MakeLocalRemoteConfig();
    EXPECT_EQ(Fetch(*config), sdk::TaskStatus::Faulted);
    EXPECT_EQ(config->GetValue("games_for_interstitial").LongValue(), 10);
}

// Structured members a person may well write still read as their JSON text.
TEST(ReviewRemoteConfigInput, ShallowStructuredMemberReadsAsItsText) {
    sdktest::TempDataDir dir;
    std::ofstream(dir / "remote_config.json")
        << R"({"games_for_interstitial": 3, "ironsource_id": {"a": [1, [2]]}})";
    auto config = sdk::MakeLocalRemoteConfig();
    EXPECT_EQ(Fetch(*config), sdk::TaskStatus::Succeeded);
    EXPECT_EQ(config->GetValue("games_for_interstitial").LongValue(), 3);
    EXPECT_EQ(config->GetValue("ironsource_id").StringValue(), R"({"a":[1,[2]]})");
}

// A member written as null is no remote value: the default holds, not the text "null" (which
// would otherwise become the application key handed to the ad SDK).
TEST(ReviewRemoteConfigInput, NullMemberKeepsTheDefault) {
    sdktest::TempDataDir dir;
    std::ofstream(dir / "remote_config.json") << R"({"games_for_interstitial": null})";
    auto config = sdk::MakeLocalRemoteConfig();
    EXPECT_EQ(Fetch(*config), sdk::TaskStatus::Succeeded);
    EXPECT_EQ(config->GetValue("games_for_interstitial").StringValue(), "10");
    EXPECT_EQ(config->GetValue("games_for_interstitial").source, sdk::ValueSource::Default);
}

// Both numeric reads take the same text the same way.
TEST(ReviewRemoteConfigInput, SignedTextReadsAlikeAsDoubleAndLong) {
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

}  // namespace
