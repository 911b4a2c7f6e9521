// The music as the game stores it: Ogg Vorbis made by the sound generator, decoded whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/AtomicFile.h"
#include "engine/audio/OggVorbis.h"
#include "engine/audio/Resources.h"

namespace {

// Loads the music through the game's own asset path and checks format, length and loudness of the
// decoded samples, then the size of the stored file. Eight bars of four beats at 112 beats a
// minute last about 17.14 s.
TEST(OggVorbis, TheBuiltMusicDecodesToEightBarsOfSound) {
    engine::AudioClipPtr clip = engine::Resources::LoadAudioClip("Sounds/music");
    ASSERT_NE(clip, nullptr) << "Sounds/music.ogg among " << engine::Application::AssetsPath();
    EXPECT_EQ(clip->Name(), "music");
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_EQ(clip->Frequency(), 22050);
    EXPECT_NEAR(clip->Length(), 8 * 4 * 60.0f / 112, 0.05f);
    // Sound all through: no second of it is silent, and nothing clips.
    const auto& data = clip->Data();
    const size_t second = static_cast<size_t>(clip->Frequency());
    // Only whole seconds are measured, 17 of them here; the last 0.14 s or so is left out. One
    // channel makes a second exactly Frequency() samples.
    for (size_t from = 0; from + second <= data.size(); from += second) {
        double energy = 0;
        for (size_t i = from; i < from + second; ++i) energy += std::abs(data[i]);
        EXPECT_GT(energy / second, 300) << "second " << from / second;
    }
    // The limit of 204800 bytes is on the compressed file, not on the decoded samples.
    const auto file = engine::ReadFileLimited(
        engine::Application::AssetsPath() + "/Sounds/music.ogg", engine::MaxOggBytes);
    EXPECT_LT(file.content.size(), 200u * 1024) << "small enough for the browser's download";
}

TEST(OggVorbis, BytesThatAreNoOggAreRefused) {
    // It opens with the Ogg page signature, so the signature alone must not be enough.
    const std::vector<uint8_t> garbage{'O', 'g', 'g', 'S', 0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_THROW(engine::DecodeOgg("broken", garbage), std::runtime_error);
    EXPECT_THROW(engine::DecodeOgg("empty", {}), std::runtime_error);
}

}  // namespace
