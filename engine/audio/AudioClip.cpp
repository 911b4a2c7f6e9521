/*
 * Turns WAV bytes into clips of 16-bit samples and writes clips back out as WAV. DecodeWav first
 * walks the chunks to collect the format and the sample data, then checks the format, and only
 * then converts sample by sample through ToPcm16. Multi-byte values are read and written byte by
 * byte in little-endian order, whatever the host uses.
 */
#include "engine/audio/AudioClip.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace engine {

namespace {
// Atomic, so clips created on different threads still get different ids.
std::atomic<uint64_t> g_nextClipId{1};

uint32_t ReadU32(const uint8_t* p) {
    // The top byte is widened to unsigned first, since shifting 0x80 or more by 24 would not fit
    // an int.
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Brings one sample to 16 bits. 8-bit samples are unsigned around 128, so 128 becomes 0 and 255
// becomes 127 * 256 = 32512. For 24 and 32 bits the low bytes are skipped and the top two kept.
// Floats are clamped to -1..1 before scaling, because converting an out-of-range value to an
// integer is undefined.
int16_t ToPcm16(const uint8_t* p, int bits, bool isFloat) {
    if (isFloat) {
        float f;
        std::memcpy(&f, p, 4);
        if (!(f == f)) f = 0;  // NaN
        f = f > 1 ? 1 : f < -1 ? -1 : f;
        return static_cast<int16_t>(f * 32767.0f);
    }
    switch (bits) {
        case 8:
            return static_cast<int16_t>((int(p[0]) - 128) << 8);
        case 16:
            return static_cast<int16_t>(ReadU16(p));
        case 24:
            return static_cast<int16_t>(ReadU16(p + 1));
        default:
            return static_cast<int16_t>(ReadU16(p + 2));
    }
}
}  // namespace

// Channels and frequency are at least 1, which keeps the divisions valid. Members initialize in
// declaration order, so _samples reads the size of data before _data moves it away.
AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<int16_t> data)
    : _name(std::move(name)),
      _channels(channels > 0 ? channels : 1),
      _frequency(frequency > 0 ? frequency : 1),
      _samples(static_cast<int>(data.size() / static_cast<size_t>(_channels))),
      _length(static_cast<float>(_samples) / static_cast<float>(_frequency)),
      _data(std::move(data)),
      _id(g_nextClipId++) {}

AudioClipPtr DecodeWav(std::string name, std::span<const uint8_t> bytes) {
    auto fail = [&](const char* why) {
        throw std::runtime_error("'" + name + "' is not a playable WAV: " + why);
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        fail("no RIFF/WAVE header");
    int channels = 0, rate = 0, bits = 0, format = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    size_t pos = 12;
    // The condition guarantees a whole 8-byte chunk header, so avail cannot wrap below zero.
    while (pos + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + pos;
        size_t size = ReadU32(chunk + 4);
        size_t avail = bytes.size() - pos - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // These bounds cover the reads up to chunk + 23; the extensible tag needs 26 bytes of
            // content and is checked separately.
            if (size < 16 || size > avail) fail("short format chunk");
            format = ReadU16(chunk + 8);
            channels = ReadU16(chunk + 10);
            rate = static_cast<int>(ReadU32(chunk + 12));
            bits = ReadU16(chunk + 22);
            if (format == 0xFFFE && size >= 26)
                format = ReadU16(chunk + 32);  // extensible: sub-format tag
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            dataSize = size > avail ? avail : size;  // a truncated file still plays what it holds
        }
        // Chunks are padded to an even size: 5 bytes of content advance by 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
    if (!channels || !data) fail("missing format or data chunk");
    bool isFloat = format == 3;
    if (!(format == 1 || (isFloat && bits == 32))) fail("unsupported sample format");
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) fail("unsupported sample size");
    if (channels > 2 || rate <= 0 || rate > 384000) fail("unsupported channel count or rate");
    size_t step = static_cast<size_t>(bits / 8);
    // Incomplete samples and frames at the end are dropped. 16 bytes of 24-bit stereo hold 5 whole
    // samples, cut to 4, which is 2 frames.
    size_t count = dataSize / step;
    count -= count % static_cast<size_t>(channels);
    std::vector<int16_t> pcm(count);
    for (size_t i = 0; i < count; ++i) pcm[i] = ToPcm16(data + i * step, bits, isFloat);
    return std::make_shared<AudioClip>(std::move(name), channels, rate, std::move(pcm));
}

bool WriteWav(const std::string& path, const AudioClip& clip) {
    std::vector<uint8_t> out;
    uint32_t dataBytes = static_cast<uint32_t>(clip.Data().size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The size counts what follows this field: 4 bytes of WAVE, 24 of format chunk and 8 of data
    // header, plus the samples.
    PutU32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, static_cast<uint16_t>(clip.Channels()));
    PutU32(out, static_cast<uint32_t>(clip.Frequency()));
    PutU32(out, static_cast<uint32_t>(clip.Frequency() * clip.Channels() * 2));
    PutU16(out, static_cast<uint16_t>(clip.Channels() * 2));
    PutU16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutU32(out, dataBytes);
    for (int16_t s : clip.Data()) PutU16(out, static_cast<uint16_t>(s));
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // If the file could not be opened, the write does nothing and the stream stays failed, so this
    // gives false.
    return static_cast<bool>(f);
}

}  // namespace engine
