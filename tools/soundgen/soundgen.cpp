// Writes the duel's sound effects as 16-bit mono WAV files into the folder given on the
// command line: a blade swish ("slash01"), a heavy impact ("melee_hit3") and a falling body
// ("dead02"). Everything is synthesised from a fixed seed, so every build makes the same files.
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
              Write(folder / "dead02.wav", Dead());
    if (!ok) {
        std::fprintf(stderr, "soundgen: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
