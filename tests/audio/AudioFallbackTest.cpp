// Without any playback device the game falls back to silence with one log line and plays on.
// A program of its own: OpenAL Soft reads its driver list once per process.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "platform/sdl/audio/OpenAlAudio.h"
#include "tests/support/TestWorld.h"

TEST(AudioFallback, NoDeviceMeansSilenceWithOneLogLine) {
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
}
