// Without any playback device the game falls back to silence with one log line and plays on.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "platform/sdl/audio/OpenAlAudio.h"
#include "tests/support/TestWorld.h"

namespace {

// OpenAL Soft reads its driver list once per process, and the wave-output test of this program
// opens it with another driver: `checks` run in a fresh run of this program (the threadsafe
// death-test style starts one), whose failures come back on its standard error.
template <class Checks>
void InAFreshProcess(Checks checks) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::testing::TestPartResultArray results;
            {
                ::testing::ScopedFakeTestPartResultReporter collect(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
                checks();
            }
            int failures = 0;
            for (int i = 0; i < results.size(); ++i) {
                const ::testing::TestPartResult& r = results.GetTestPartResult(i);
                if (!r.failed()) continue;
                ++failures;
                std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?",
                             r.line_number(), r.message());
            }
            std::exit(failures == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(AudioFallback, NoDeviceMeansSilenceWithOneLogLine) {
    InAFreshProcess([] {
        ::setenv("ALSOFT_DRIVERS", "none", 1);  // no driver at all, whatever the machine has
        Kelvarro::Testing::TestWorld world;
        engine::LogCapture log;
        EXPECT_FALSE(platform::sdl::UseOpenAlAudio());
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Audio: no playback device, sounds are silent");
        EXPECT_STREQ(engine::Audio::Backend().Name(), "silent");

        auto* source = engine::GameObject::Create("speaker")->AddComponent<engine::AudioSource>();
        source->PlayOneShot(
            std::make_shared<engine::AudioClip>("beep", 1, 100, std::vector<int16_t>(50, 1000)));
        EXPECT_TRUE(source->IsPlaying());
        world.Frame(1, 0.6);
        EXPECT_FALSE(source->IsPlaying());
    });
}

}  // namespace
