#pragma once
// A sound asset: interleaved 16-bit samples at a fixed rate. Clips are shared by the players
// that use them and never change once loaded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
  public:
    AudioClip(std::string name, int channels, int frequency, std::vector<int16_t> data);

    const std::string& Name() const { return _name; }
    int Channels() const { return _channels; }
    int Frequency() const { return _frequency; }
    // Sample frames (one value per channel each).
    int Samples() const { return _samples; }
    // Seconds at normal pitch.
    float Length() const { return _length; }
    const std::vector<int16_t>& Data() const { return _data; }
    // Unique for the life of the process; backends key their buffers on it.
    uint64_t Id() const { return _id; }

  private:
    std::string _name;
    int _channels;
    int _frequency;
    int _samples;
    float _length;
    std::vector<int16_t> _data;
    uint64_t _id;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// The largest WAV file read: a clip of the game is a few seconds long, far below it.
constexpr size_t MaxWavBytes = 16u << 20;

// Parses a RIFF/WAVE file held in memory (PCM 8, 16, 24 or 32 bits, or 32-bit float).
// Throws std::runtime_error when the bytes are not a WAV the game can play.
AudioClipPtr DecodeWav(std::string name, std::span<const uint8_t> bytes);
// Writes a 16-bit PCM WAV file; false when the file cannot be written.
bool WriteWav(const std::string& path, const AudioClip& clip);

}  // namespace engine
