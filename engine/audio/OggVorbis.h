#pragma once
// Ogg Vorbis, the compressed form of the longer clips (the music): decoded whole when loaded,
// with stb_vorbis.
#include <cstdint>
#include <span>
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {

// The largest Ogg file read, and the most a decoded clip may hold (a few minutes of stereo).
constexpr size_t MaxOggBytes = 8u << 20;
constexpr size_t MaxDecodedOggSamples = 48000u * 2 * 300;

// Decodes an Ogg Vorbis stream held in memory into 16-bit samples. Throws std::runtime_error
// when the bytes are not one the game can play.
AudioClipPtr DecodeOgg(std::string name, std::span<const uint8_t> bytes);

}  // namespace engine
