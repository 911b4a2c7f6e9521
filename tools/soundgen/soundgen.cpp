// Writes the duel's sound effects as 16-bit mono WAV files into the folder given on the
// command line: a blade swish ("slash01"), a heavy impact ("melee_hit3") and a falling body
// ("dead02"); and the music ("music"), a small score of eight bars rendered here and stored as
// Ogg Vorbis, which keeps the browser's download small. Everything is synthesised from a fixed
// seed, so every build makes the same files.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr double TwoPi = 6.283185307179586;

// A small deterministic noise source.
class Noise {
  public:
    explicit Noise(uint32_t seed) : _state(seed) {}
    double Next() {
        _state = _state * 1664525u + 1013904223u;
        return static_cast<double>(_state >> 8) / static_cast<double>(1u << 23) - 1.0;
    }

  private:
    uint32_t _state;
};

// Two-pole resonant band-pass (state-variable filter), retunable per sample.
class BandPass {
  public:
    double Step(double in, double freq, double q) {
        double f = 2.0 * std::sin(3.141592653589793 * std::min(freq, Rate / 6.0) / Rate);
        _low += f * _band;
        double high = in - _low - _band / q;
        _band += f * high;
        return _band;
    }

  private:
    double _low = 0, _band = 0;
};

class LowPass {
  public:
    double Step(double in, double freq) {
        double a = 1.0 - std::exp(-TwoPi * freq / Rate);
        _y += a * (in - _y);
        return _y;
    }

  private:
    double _y = 0;
};

double Envelope(double t, double attack, double decay) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// A swish: noise through a band-pass sweeping up and back down as the blade passes, with a
// faint metallic ring of the edge.
std::vector<double> Slash() {
    const double length = 0.42;
    std::vector<double> out(static_cast<size_t>(length * Rate));
    Noise noise(0x51a5401u);
    BandPass bp;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / Rate;
        double sweep = std::sin(3.141592653589793 * std::min(t / 0.28, 1.0));  // 0 -> 1 -> 0
        double freq = 700.0 + 4200.0 * sweep;
        double body = bp.Step(noise.Next(), freq, 2.5);
        double swell = std::pow(std::sin(3.141592653589793 * std::min(t / 0.30, 1.0)), 1.5);
        double tail = t > 0.30 ? std::exp(-(t - 0.30) / 0.03) : 1.0;
        double ring = 0.08 * std::sin(TwoPi * 3150.0 * t) * Envelope(t - 0.12, 0.005, 0.09);
        out[i] = body * swell * tail * 1.6 + ring;
    }
    return out;
}

// A heavy impact: a low thump falling in pitch, a short crack of noise and a dull rattle.
std::vector<double> Hit() {
    const double length = 0.5;
    std::vector<double> out(static_cast<size_t>(length * Rate));
    Noise noise(0x417c0de3u);
    LowPass lp;
    double phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / Rate;
        double freq = 42.0 + 110.0 * std::exp(-t / 0.045);
        phase += TwoPi * freq / Rate;
        double thump = std::sin(phase) * Envelope(t, 0.002, 0.14);
        double crack = noise.Next() * Envelope(t, 0.0005, 0.018);
        double rattle = lp.Step(noise.Next(), 900.0) * Envelope(t - 0.01, 0.004, 0.08) * 2.0;
        out[i] = 0.95 * thump + 0.55 * crack + 0.5 * rattle;
    }
    return out;
}

// A falling body: cloth rustle, a first heavy thud on the ground, then a smaller one as it
// settles.
std::vector<double> Dead() {
    const double length = 1.0;
    std::vector<double> out(static_cast<size_t>(length * Rate));
    Noise noise(0xdead0002u);
    BandPass rustle;
    LowPass dirt;
    double phase1 = 0, phase2 = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / Rate;
        double cloth = rustle.Step(noise.Next(), 1800.0 + 600.0 * std::sin(TwoPi * 7.0 * t), 1.2) *
                       Envelope(t, 0.12, 0.10) * (t < 0.32 ? 1.0 : std::exp(-(t - 0.32) / 0.02));
        double t1 = t - 0.30, t2 = t - 0.58;
        phase1 += TwoPi * (38.0 + 70.0 * std::exp(-std::max(t1, 0.0) / 0.06)) / Rate;
        phase2 += TwoPi * (50.0 + 60.0 * std::exp(-std::max(t2, 0.0) / 0.04)) / Rate;
        double thud1 = std::sin(phase1) * Envelope(t1, 0.003, 0.16);
        double thud2 = 0.55 * std::sin(phase2) * Envelope(t2, 0.003, 0.10);
        double grit = dirt.Step(noise.Next(), 600.0) *
                      (Envelope(t1, 0.002, 0.06) + 0.6 * Envelope(t2, 0.002, 0.04));
        out[i] = 0.6 * cloth + thud1 + thud2 + 1.5 * grit;
    }
    return out;
}

bool Write(const std::filesystem::path& path, std::vector<double> samples) {
    // Normalise to a healthy level and fade the last few milliseconds to avoid a click.
    double peak = 0;
    for (double s : samples) peak = std::max(peak, std::fabs(s));
    double gain = peak > 0 ? 0.85 / peak : 0;
    size_t fade = static_cast<size_t>(0.005 * Rate);
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        double f =
            i + fade >= samples.size() ? static_cast<double>(samples.size() - i) / fade : 1.0;
        pcm[i] = static_cast<int16_t>(
            std::lround(std::clamp(samples[i] * gain * f, -1.0, 1.0) * 32767.0));
    }
    auto u32 = [](std::ofstream& o, uint32_t v) {
        for (int i = 0; i < 4; ++i) o.put(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [](std::ofstream& o, uint16_t v) {
        o.put(static_cast<char>(v));
        o.put(static_cast<char>(v >> 8));
    };
    std::ofstream o(path, std::ios::binary | std::ios::trunc);
    uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
    o.write("RIFF", 4);
    u32(o, 36 + bytes);
    o.write("WAVEfmt ", 8);
    u32(o, 16);
    u16(o, 1);
    u16(o, 1);
    u32(o, Rate);
    u32(o, Rate * 2);
    u16(o, 2);
    u16(o, 16);
    o.write("data", 4);
    u32(o, bytes);
    for (int16_t s : pcm) u16(o, static_cast<uint16_t>(s));
    return static_cast<bool>(o);
}

// ---- the music ------------------------------------------------------------------------------

// The score: eight bars of four beats at 112 beats a minute, C - G - A minor - F twice, a bass
// on the beats, a plucked arpeggio in eighths and a tune over the second half, with a soft
// kick and a hat. The last bar leads back into the first, so the piece loops without a seam.
constexpr int MusicRate = 22050;  // a background loop needs no more, and decodes faster
constexpr double Bpm = 112;

double Midi(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// A plucked tone: a triangle and its octave, decaying.
double Pluck(double t, double freq, double decay) {
    if (t < 0) return 0;
    double phase = std::fmod(t * freq, 1.0);
    double tri = 4 * std::fabs(phase - 0.5) - 1;
    double oct = std::sin(TwoPi * 2 * freq * t);
    return (0.8 * tri + 0.2 * oct) * Envelope(t, 0.004, decay);
}

std::vector<double> Music() {
    const double beat = 60.0 / Bpm;
    const int bars = 8;
    const size_t length = static_cast<size_t>(std::lround(bars * 4 * beat * MusicRate));
    std::vector<double> out(length, 0.0);
    // Roots and chord tones (MIDI) of each bar.
    const int chords[4][3] = {{60, 64, 67}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}};
    // The tune of bars 5 to 8, one note (or a rest, 0) an eighth.
    const int tune[32] = {72, 0, 74, 76, 0, 76, 74, 72, 71, 0, 72, 74, 0,  71, 67, 0,
                          69, 0, 71, 72, 0, 76, 74, 72, 69, 0, 72, 0,  67, 0,  0,  0};
    Noise noise(0x6d75u);
    LowPass hatTone;
    auto add = [&](double start, double seconds, auto&& voice) {
        const size_t from = static_cast<size_t>(start * MusicRate);
        const size_t to = std::min(length, from + static_cast<size_t>(seconds * MusicRate));
        for (size_t i = from; i < to; ++i)
            out[i] += voice(static_cast<double>(i - from) / MusicRate);
    };
    for (int bar = 0; bar < bars; ++bar) {
        const int* chord = chords[bar % 4];
        const double barStart = bar * 4 * beat;
        for (int b = 0; b < 4; ++b) {
            const double at = barStart + b * beat;
            // Bass: the root two octaves down on every beat, the fifth on the fourth.
            const int bass = (b == 3 ? chord[2] : chord[0]) - 24;
            add(at, beat, [&](double t) {
                return 0.55 * std::sin(TwoPi * Midi(bass) * t) * Envelope(t, 0.005, 0.35);
            });
            // Kick on one and three, a soft thump falling in pitch.
            if (b % 2 == 0)
                add(at, 0.2, [&](double t) {
                    return 0.5 * std::sin(TwoPi * (50 + 90 * std::exp(-t / 0.03)) * t) *
                           Envelope(t, 0.002, 0.06);
                });
        }
        for (int e = 0; e < 8; ++e) {
            const double at = barStart + e * beat / 2;
            const int note = chord[e % 3] + (e >= 6 ? 12 : 0);
            add(at, beat, [&](double t) { return 0.22 * Pluck(t, Midi(note), 0.18); });
            // Hat on the off-beats.
            if (e % 2 == 1)
                add(at, 0.06, [&](double t) {
                    double n = noise.Next();
                    return 0.12 * (n - hatTone.Step(n, 3000)) * Envelope(t, 0.001, 0.015);
                });
            if (bar >= 4 && tune[(bar - 4) * 8 + e])
                add(at, beat, [&, m = tune[(bar - 4) * 8 + e]](double t) {
                    return 0.3 * Pluck(t, Midi(m), 0.3) +
                           0.05 * std::sin(TwoPi * Midi(m) * t) * Envelope(t, 0.02, 0.25);
                });
        }
    }
    // What rang past the end carries over into the start, so the loop has no seam.
    return out;
}

// Encodes mono samples as Ogg Vorbis at a modest quality: the music is a background loop.
bool WriteOgg(const std::filesystem::path& path, const std::vector<double>& samples, int rate) {
    double peak = 0;
    for (double s : samples) peak = std::max(peak, std::fabs(s));
    const double gain = peak > 0 ? 0.8 / peak : 0;

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, rate, 0.1f) != 0) return false;
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", "Kelvarro");
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x4b6c7672);  // a fixed serial: the same file every build

    std::ofstream o(path, std::ios::binary | std::ios::trunc);
    auto writePage = [&](const ogg_page& page) {
        o.write(reinterpret_cast<const char*>(page.header), page.header_len);
        o.write(reinterpret_cast<const char*>(page.body), page.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) writePage(page);

    const size_t chunk = 4096;
    bool ended = false;
    for (size_t at = 0; !ended;) {
        const size_t n = std::min(chunk, samples.size() - at);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                buffer[0][i] = static_cast<float>(std::clamp(samples[at + i] * gain, -1.0, 1.0));
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            at += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (!ended && ogg_stream_pageout(&stream, &page) != 0) {
                    writePage(page);
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return static_cast<bool>(o);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    bool ok = Write(folder / "slash01.wav", Slash()) && Write(folder / "melee_hit3.wav", Hit()) &&
              Write(folder / "dead02.wav", Dead()) &&
              WriteOgg(folder / "music.ogg", Music(), MusicRate);
    if (!ok) {
        std::fprintf(stderr, "soundgen: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
