/*
 * Tests sound from the file to the end of playback, without a sound device. Clips are written,
 * read back and measured as WAV data, and playing is followed on a silent backend that can name
 * the clips now sounding. Time there moves by the length of the frames a test asks for, so the
 * durations are exact and no test waits. The assets path and the audio backend belong to the whole
 * process, so a change to either outlasts a test unless it is put back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Resources.h"
#include "engine/audio/SilentAudioBackend.h"
#include "tests/support/TestWorld.h"

using engine::AudioClip;
using engine::AudioClipPtr;
using Kelvarro::Testing::TestWorld;

namespace {

// A mono clip that lasts the given time: 0.3 seconds at the default rate of 1000 makes 300
// samples. The name is what Sounding later reports.
AudioClipPtr Tone(std::string name, float seconds, int rate = 1000) {
    std::vector<int16_t> data(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<int16_t>(i % 2 ? 8000 : -8000);
    return std::make_shared<AudioClip>(std::move(name), 1, rate, std::move(data));
}

// Gives each test its own world, silent backend and one speaker to play through.
class SilentAudio : public ::testing::Test {
  protected:
    SilentAudio() {
        auto backend = std::make_unique<engine::SilentAudioBackend>();
        // The pointer is taken before the move, since Audio owns the backend from then on. It is
        // good until another backend is set.
        silent = backend.get();
        engine::Audio::SetBackend(std::move(backend));
        source = engine::GameObject::Create("speaker")->AddComponent<engine::AudioSource>();
    }
    // Members are destroyed after this body, so the backend is replaced while the world and its
    // speaker still exist.
    ~SilentAudio() override { engine::Audio::UseSilent(); }
    void Advance(double seconds) { world.Frame(1, seconds); }
    // The names of the clips sounding on the speaker's voice, in the order they were started; a
    // delayed clip is left out until it begins.
    std::vector<std::string> Sounding() { return silent->Sounding(source->Voice()); }

    TestWorld world;
    engine::SilentAudioBackend* silent;
    engine::AudioSource* source;
};

}  // namespace

TEST(AudioClipFiles, WavRoundTripKeepsSamplesAndLength) {
    auto dir = Kelvarro::Testing::ScratchPath("kelvarro-audio-roundtrip");
    // The loader looks up a key such as Sounds/pair below the assets path and adds .wav, so the
    // file needs this subfolder.
    std::filesystem::create_directories(dir / "Sounds");
    AudioClip stereo("pair", 2, 22050, {100, -100, 200, -200, 300, -300});
    ASSERT_TRUE(engine::WriteWav((dir / "Sounds" / "pair.wav").string(), stereo));

    std::string previous = engine::Application::AssetsPath();
    engine::Application::SetAssetsPath(dir.string());
    AudioClipPtr loaded = engine::Resources::LoadAudioClip("Sounds/pair");
    // A missing file gives null and does not throw, unlike damaged data given to DecodeWav.
    EXPECT_EQ(engine::Resources::LoadAudioClip("Sounds/nothing"), nullptr);
    engine::Application::SetAssetsPath(previous);
    std::filesystem::remove_all(dir);

    // The checks wait until the path is restored and the folder removed, so a failure here leaves
    // neither behind.
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Name(), "pair");
    EXPECT_EQ(loaded->Channels(), 2);
    // Samples are counted per channel: six values in two channels make three.
    EXPECT_EQ(loaded->Samples(), 3);
    EXPECT_EQ(loaded->Data(), stereo.Data());
    EXPECT_FLOAT_EQ(loaded->Length(), 3.0f / 22050.0f);
}

TEST(AudioClipFiles, RejectsWhatIsNotAPlayableWav) {
    // In turn: no bytes at all, a RIFF file of another kind, and a format chunk that claims 200
    // bytes where two follow.
    std::vector<std::vector<uint8_t>> bad = {
        {},
        {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '},
        // A header with a format chunk that claims more bytes than the file holds.
        {'R', 'I', 'F', 'F', 40,  0,   0, 0, 'W', 'A', 'V',
         'E', 'f', 'm', 't', ' ', 200, 0, 0, 0,   1,   0},
    };
    for (auto& bytes : bad) EXPECT_THROW(engine::DecodeWav("bad", bytes), std::runtime_error);
}

TEST(GeneratedSounds, TheDuelClipsExistAndAreAudible) {
    std::string previous = engine::Application::AssetsPath();
    // The clips come from the build folder, so they must have been generated before this test
    // runs.
    engine::Application::SetAssetsPath(KELVARRO_BINARY_DIR "/assets");
    struct Expect {
        const char* key;
        float minLength, maxLength;
    };
    for (Expect e : {Expect{"slash01", 0.2f, 0.8f}, Expect{"melee_hit3", 0.2f, 0.8f},
                     Expect{"dead02", 0.5f, 1.5f}}) {
        AudioClipPtr clip = engine::Resources::LoadAudioClip(std::string("Sounds/") + e.key);
        ASSERT_NE(clip, nullptr) << e.key;
        EXPECT_EQ(clip->Name(), e.key);
        EXPECT_GE(clip->Length(), e.minLength) << e.key;
        EXPECT_LE(clip->Length(), e.maxLength) << e.key;
        double sum = 0;
        int peak = 0;
        for (int16_t s : clip->Data()) {
            // Summed as double because two full-scale 16-bit squares already overflow a 32-bit
            // int.
            sum += double(s) * s;
            // Widened to int first, as the size of -32768 does not fit into 16 bits.
            peak = std::max(peak, std::abs(int(s)));
        }
        // The root mean square, a measure of loudness over the whole clip that a single loud
        // sample can't lift far.
        EXPECT_GT(std::sqrt(sum / clip->Data().size()), 1000.0) << e.key;  // well above silence
        EXPECT_LT(peak, 32767) << e.key;                                   // and not clipped
    }
    engine::Application::SetAssetsPath(previous);
}

TEST_F(SilentAudio, OneShotsOverlapAndEndWithTheirClips) {
    source->PlayOneShot(Tone("long", 1.0f));
    Advance(0.5);
    // Starts at 0.5 s and so ends at 0.8 s, inside the long clip, which ends at 1 s.
    source->PlayOneShot(Tone("short", 0.3f));
    EXPECT_EQ(Sounding(), (std::vector<std::string>{"long", "short"}));
    Advance(0.4);  // 0.9 s: the short one is over, the long one still sounds
    EXPECT_EQ(Sounding(), (std::vector<std::string>{"long"}));
    EXPECT_TRUE(source->IsPlaying());
    Advance(0.2);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(SilentAudio, PitchScalesHowLongAClipSounds) {
    source->SetPitch(2.0f);
    source->PlayOneShot(Tone("fast", 1.0f));
    // At double pitch the one-second clip lasts 0.5 s: it still sounds at 0.45 s and is over at
    // 0.55 s.
    Advance(0.45);
    EXPECT_TRUE(source->IsPlaying());
    Advance(0.1);
    EXPECT_FALSE(source->IsPlaying());

    // A pitch change half-way applies to the rest of the clip only.
    source->SetPitch(1.0f);
    source->PlayOneShot(Tone("changing", 1.0f));
    Advance(0.5);
    source->SetPitch(0.5f);  // 0.5 s of clip left, now taking 1 s
    Advance(0.9);
    EXPECT_TRUE(source->IsPlaying());
    Advance(0.2);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(SilentAudio, DelayedPlayLoopAndStop) {
    source->SetClip(Tone("music", 1.0f));
    source->PlayDelayed(0.5f);
    EXPECT_TRUE(source->IsPlaying());  // due counts as playing
    EXPECT_TRUE(Sounding().empty());
    // The clip began at 0.5 s, so it is now 0.1 s in.
    Advance(0.6);
    EXPECT_EQ(Sounding(), (std::vector<std::string>{"music"}));
    Advance(1.0);  // 1.6 s: a second past its start, without loop it is over
    EXPECT_FALSE(source->IsPlaying());

    source->SetLoop(true);
    source->Play();
    source->PlayOneShot(Tone("over", 5.0f));
    // Three lengths of the looping clip. The one-shot of 5 s is still in its first pass.
    Advance(3.0);
    EXPECT_EQ(Sounding(), (std::vector<std::string>{"music", "over"}));
    source->Stop();  // stops the own clip and the one-shots
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(SilentAudio, InactivePlayersRefuseToPlayAndFallSilent) {
    source->PlayOneShot(Tone("a", 1.0f));
    // Deactivating the object silences what already plays; the next call shows that nothing new
    // starts either.
    source->GetGameObject().SetActive(false);
    EXPECT_FALSE(source->IsPlaying());
    source->PlayOneShot(Tone("b", 1.0f));
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(SilentAudio, GameTimeScaleDoesNotSlowSound) {
    // Game time stands still, yet the clip of 0.5 s must be over after 0.6 s, since sound follows
    // the unscaled time.
    engine::Time::SetTimeScale(0);
    source->PlayOneShot(Tone("a", 0.5f));
    Advance(0.6);
    EXPECT_FALSE(source->IsPlaying());
}
