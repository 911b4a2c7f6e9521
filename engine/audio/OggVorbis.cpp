/*
 * Turns a whole in-memory Ogg Vorbis stream into an AudioClip of interleaved 16-bit samples in one
 * call. The input size is checked first, then the stream's format and length, and only then is the
 * sample buffer allocated. A stream that fails these checks throws std::runtime_error with the
 * clip's name in front.
 */
#include "engine/audio/OggVorbis.h"

#include <limits>
#include <stdexcept>
#include <vector>

// stb_vorbis keeps its functions in the file that includes it: this one. Only what decoding a
// buffer needs is built (no stdio, no pushdata API).
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmisleading-indentation"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif
#include <stb/stb_vorbis.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

AudioClipPtr DecodeOgg(std::string name, std::span<const uint8_t> bytes) {
    if (bytes.size() > MaxOggBytes || bytes.size() > std::numeric_limits<int>::max())
        throw std::runtime_error(name + ": larger than an Ogg clip can be");
    int error = 0;
    stb_vorbis* v =
        stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, nullptr);
    if (!v)
        throw std::runtime_error(name + ": not an Ogg Vorbis stream (" + std::to_string(error) +
                                 ")");
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    const unsigned frames = stb_vorbis_stream_length_in_samples(v);
    // The length counts samples over all channels: 48000 * 2 * 300 = 28,800,000 allows 300 seconds
    // of 48 kHz stereo or 600 of mono. That bound also keeps data.size() within an int for the
    // decoding call.
    if (info.channels < 1 || info.channels > 2 || info.sample_rate < 8000 ||
        info.sample_rate > 96000 || frames == 0 ||
        static_cast<size_t>(frames) * info.channels > MaxDecodedOggSamples) {
        stb_vorbis_close(v);
        throw std::runtime_error(name + ": an Ogg stream the game cannot play");
    }
    std::vector<int16_t> data(static_cast<size_t>(frames) * info.channels);
    // The size passed in counts single samples, but the result counts frames: a second of 44.1 kHz
    // stereo passes 88200 and returns 44100.
    const int got = stb_vorbis_get_samples_short_interleaved(v, info.channels, data.data(),
                                                             static_cast<int>(data.size()));
    stb_vorbis_close(v);
    if (got <= 0) throw std::runtime_error(name + ": an Ogg stream with no sound");
    // Fewer frames than announced may arrive, so the zero-filled tail is cut off.
    data.resize(static_cast<size_t>(got) * info.channels);
    return std::make_shared<AudioClip>(std::move(name), info.channels,
                                       static_cast<int>(info.sample_rate), std::move(data));
}

}  // namespace engine
