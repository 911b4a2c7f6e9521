// The OpenAL output, checked through OpenAL Soft's wave-file driver: what the game plays ends up
// in a WAV file. The driver is chosen through the environment before the first device opens,
// so this is the only test of the program that opens OpenAL in its own process (the fallback
// to silence checks in a fresh one).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Resources.h"
#include "platform/sdl/audio/OpenAlAudio.h"
#include "tests/support/TestWorld.h"

TEST(WaveOutput, PlayingSlashWritesAudibleSamples) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("kelvarro-wave-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path wave = dir / "out.wav", conf = dir / "alsoft.conf";
    if (const char* keep = std::getenv("KELVARRO_WAVE_OUT"); keep && *keep) wave = keep;
    std::ofstream(conf) << "[general]\ndrivers=wave\n[wave]\nfile=" << wave.string() << "\n";
    ::setenv("ALSOFT_CONF", conf.c_str(), 1);
    ::setenv("ALSOFT_DRIVERS", "wave", 1);

    Kelvarro::Testing::TestWorld world;
    std::string previous = engine::Application::AssetsPath();
    engine::Application::SetAssetsPath(KELVARRO_BINARY_DIR "/assets");
    engine::AudioClipPtr slash = engine::Resources::LoadAudioClip("Sounds/slash01");
    engine::Application::SetAssetsPath(previous);
    ASSERT_NE(slash, nullptr);

    {
        engine::LogCapture log;
        ASSERT_TRUE(platform::sdl::UseOpenAlAudio()) << "the wave driver did not open";
        EXPECT_EQ(log.Count("Audio: playing on"), 1);
    }
    auto* source = engine::GameObject::Create("speaker")->AddComponent<engine::AudioSource>();
    source->PlayOneShot(slash);
    // The driver mixes in real time: wait for the one-shot to finish, within a bound.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (source->IsPlaying() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(source->IsPlaying());
    engine::Audio::UseSilent();  // closes the device, which completes the file

    std::ifstream in(wave, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    engine::AudioClipPtr written = engine::DecodeWav("out", bytes);
    ASSERT_GT(written->Length(), slash->Length() * 0.9f);
    double sum = 0;
    int peak = 0;
    for (int16_t s : written->Data()) {
        sum += double(s) * s;
        peak = std::max(peak, std::abs(int(s)));
    }
    EXPECT_GT(peak, 8000);  // the swish at its loudest, not silence or dither
    EXPECT_GT(std::sqrt(sum / written->Data().size()), 300.0);
    if (!std::getenv("KELVARRO_WAVE_OUT")) fs::remove_all(dir);
}
