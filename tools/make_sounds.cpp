// Synthesises the game's sound effects and its music track, and the audio test fixtures.
//
//   make_sounds <repo-root>             data/sound/{shot1.wav,shot2.ogg,boom.wav,explosion.wav}
//                                       and data/music/starfall_drive.ogg
//   make_sounds --fixtures <directory>  small WAV/OGG files in many formats, and damaged ones
//
// Everything comes from oscillators (band-limited saw and pulse, sine, triangle), seeded noise,
// envelopes and state-variable filters, with the offset taken out by a 10 Hz high-pass, so the
// files are reproducible from this source: the same build writes the same bytes. OGG goes
// through libvorbisenc with a fixed stream serial.
//
// The music is a 40-bar loop at 140 BPM in A minor (68.6 s): four-on-the-floor drums, a driving
// eighth-note bass ducked by the kick, sixteenth-note arpeggios through a ping-pong delay, a
// lead melody and pads. Every note, delay line and the master limiter run around the loop
// (tails wrap to the start, effects run twice and keep the second pass), so the last frame
// flows into the first. The master peak is held at 0.36 of full scale and each effect peaks at
// 0.22 to 0.30, which leaves room for a volley of effects at the game's 0.8 volume on top
// (a test mixes one over the loudest section and checks that it stays below full scale).
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------- building blocks

// xorshift32: a seeded generator of our own, so the output never depends on the C library.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed ? seed : 1) {}
    float Next() {  // uniform in [-1, 1)
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

double MidiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// PolyBLEP correction: removes the aliasing of a hard edge in a naive saw or pulse.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

struct Oscillator {
    double phase = 0.0;
    double Saw(double hz) {
        const double dt = hz / kRate;
        double v = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
        Advance(dt);
        return v;
    }
    double Pulse(double hz, double width) {
        const double dt = hz / kRate;
        double v = phase < width ? 1.0 : -1.0;
        v += PolyBlep(phase, dt);
        v -= PolyBlep(std::fmod(phase + 1.0 - width, 1.0), dt);
        Advance(dt);
        return v;
    }
    double Sine(double hz) {
        const double v = std::sin(2.0 * kPi * phase);
        Advance(hz / kRate);
        return v;
    }
    double Triangle(double hz) {
        const double v = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
        Advance(hz / kRate);
        return v;
    }
    void Advance(double dt) {
        phase += dt;
        phase -= std::floor(phase);
    }
};

// Topology-preserving state-variable filter (stable under fast cutoff sweeps).
struct Svf {
    double ic1 = 0, ic2 = 0;
    double low = 0, band = 0, high = 0;
    void Run(double x, double cutoff, double q) {
        cutoff = std::clamp(cutoff, 10.0, kRate * 0.45);
        const double g = std::tan(kPi * cutoff / kRate);
        const double k = 1.0 / q;
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        const double v3 = x - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        low = v2;
        band = v1;
        high = x - k * v1 - v2;
    }
};

double Adsr(double t, double length, double a, double d, double s, double r) {
    double level;
    if (t < a) level = t / a;
    else if (t < a + d) level = 1.0 - (1.0 - s) * (t - a) / d;
    else level = s;
    if (t > length) level *= std::max(0.0, 1.0 - (t - length) / r);
    return t < 0 ? 0.0 : level;
}

double SoftClip(double x) { return std::tanh(x); }

struct Stereo {
    std::vector<float> l, r;
    explicit Stereo(size_t n = 0) : l(n), r(n) {}
    size_t Size() const { return l.size(); }
    // Adds with wrap-around: a note ringing past the loop's end continues at its start.
    void AddWrapped(size_t at, double left, double right) {
        at %= l.size();
        l[at] += static_cast<float>(left);
        r[at] += static_cast<float>(right);
    }
};

float Peak(const std::vector<float>& v) {
    float p = 0;
    for (float x : v) p = std::max(p, std::fabs(x));
    return p;
}

// A first-order high-pass at 10 Hz, far below anything audible. Decaying envelopes, kicks and
// soft clipping leave a small offset in the waveform; it only wastes headroom and thumps where
// playback starts and stops. Each channel has its own state.
struct DcBlocker {
    static constexpr double kCutoff = 10.0;
    double pole = std::exp(-2.0 * kPi * kCutoff / kRate);
    double lastIn = 0, lastOut = 0;
    double Run(double x) {
        lastOut = pole * (lastOut + x - lastIn);
        lastIn = x;
        return lastOut;
    }
};

// A one-shot: the filter starts at rest, like the sound.
void RemoveDc(std::vector<float>& interleaved, int channels) {
    for (int c = 0; c < channels; ++c) {
        DcBlocker blocker;
        for (size_t i = static_cast<size_t>(c); i < interleaved.size(); i += static_cast<size_t>(channels))
            interleaved[i] = static_cast<float>(blocker.Run(interleaved[i]));
    }
}

void Normalize(std::vector<float>& v, float peak) {
    const float p = Peak(v);
    if (p > 0)
        for (float& x : v) x *= peak / p;
}

// ---------------------------------------------------------------- file writers

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // fwrite may not be handed the null pointer of an empty vector, even for no bytes.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(v & 0xff);
    b.push_back((v >> 8) & 0xff);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xffff);
    Put16(b, v >> 16);
}

// PCM WAV from interleaved float frames; bits 8 (unsigned) or 16 (signed).
std::vector<uint8_t> WavBytes(const std::vector<float>& interleaved, int channels, int rate, int bits) {
    std::vector<uint8_t> data;
    for (float x : interleaved) {
        const double v = std::clamp<double>(x, -1.0, 1.0);
        if (bits == 8) data.push_back(static_cast<uint8_t>(std::lround(v * 127.0) + 128));
        else Put16(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0))));
    }
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
    Put32(b, static_cast<uint32_t>(36 + data.size()));
    for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, static_cast<uint32_t>(channels));
    Put32(b, static_cast<uint32_t>(rate));
    Put32(b, static_cast<uint32_t>(rate * channels * bits / 8));
    Put16(b, static_cast<uint32_t>(channels * bits / 8));
    Put16(b, static_cast<uint32_t>(bits));
    for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
    Put32(b, static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// OGG Vorbis (VBR at the given quality) from interleaved float frames.
std::vector<uint8_t> OggBytes(const std::vector<float>& interleaved, int channels, int rate, float quality) {
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "tirra-wendry make_sounds");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x54575344);  // fixed serial: reproducible bytes
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    auto append = [&out](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    while (ogg_stream_flush(&os, &page)) append(page);

    const size_t frames = interleaved.size() / channels;
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        const size_t n = std::min<size_t>(1024, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c) buffer[c][i] = interleaved[(done + i) * channels + c];
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (!eos && ogg_stream_pageout(&os, &page)) {
                    append(page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<float> Interleave(const std::vector<float>& l, const std::vector<float>& r) {
    std::vector<float> out(l.size() * 2);
    for (size_t i = 0; i < l.size(); ++i) {
        out[2 * i] = l[i];
        out[2 * i + 1] = r[i];
    }
    return out;
}

// ---------------------------------------------------------------- sound effects

// The ship's laser: two detuned pulses diving from 1.9 kHz to 180 Hz with a bright attack.
std::vector<float> MakeShot1() {
    const size_t n = static_cast<size_t>(0.30 * kRate);
    std::vector<float> out(n);
    Oscillator a, b, sub;
    Svf filter;
    Noise noise(101);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        const double hz = 180.0 + 1720.0 * std::exp(-t * 22.0);
        const double tone = 0.5 * a.Pulse(hz, 0.3) + 0.4 * b.Pulse(hz * 1.013, 0.5) + 0.4 * sub.Sine(hz * 0.5);
        filter.Run(tone, hz * 5.0, 1.2);
        const double click = t < 0.004 ? noise.Next() * std::min(t / 0.0005, 1.0 - t / 0.004) : 0.0;
        const double env = std::min(1.0, t / 0.002) * std::exp(-t * 11.0) * std::max(0.0, 1.0 - t / 0.30);
        out[i] = static_cast<float>(SoftClip(1.4 * filter.low * env + 0.5 * click));
    }
    RemoveDc(out, 1);
    Normalize(out, 0.24f);
    return out;
}

// An alien's shot: a warbling, falling "pew" (sine and triangle under a 28 Hz vibrato, ring
// modulated), darker than the ship's laser so the two are told apart in a busy moment.
std::vector<float> MakeShot2() {
    const size_t n = static_cast<size_t>(0.34 * kRate);
    std::vector<float> out(n);
    Oscillator tone, tri, lfo, ring;
    Svf filter;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        const double wobble = 1.0 + 0.06 * lfo.Sine(28.0);
        const double hz = (260.0 + 820.0 * std::exp(-t * 9.0)) * wobble;
        double v = 0.7 * tone.Sine(hz) + 0.45 * tri.Triangle(hz * 2.01);
        v *= 0.75 + 0.25 * ring.Sine(hz * 0.5);
        filter.Run(v, 2400.0, 0.9);
        const double env = std::min(1.0, t / 0.004) * std::exp(-t * 7.5) * std::max(0.0, 1.0 - t / 0.34);
        out[i] = static_cast<float>(filter.low * env);
    }
    RemoveDc(out, 1);
    Normalize(out, 0.22f);
    return out;
}

// An alien bursting: a noise blast whose low-pass closes from 7 kHz to 200 Hz, a falling thump
// under it and a few crackles.
std::vector<float> MakeBoom() {
    const size_t n = static_cast<size_t>(0.75 * kRate);
    std::vector<float> out(n);
    Noise noise(202), crackle(203);
    Svf filter, crackleFilter;
    Oscillator thump;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        filter.Run(noise.Next(), 200.0 + 6800.0 * std::exp(-t * 9.0), 0.8);
        const double body = filter.low * std::exp(-t * 6.0);
        const double low = thump.Sine(40.0 + 110.0 * std::exp(-t * 18.0)) * std::exp(-t * 9.0);
        double pop = 0.0;
        if (crackle.Next() > 0.9985 - 0.002 * std::exp(-t * 4.0)) pop = crackle.Next();
        crackleFilter.Run(pop, 3000.0, 2.0);
        const double env = std::min(1.0, t / 0.003) * std::max(0.0, 1.0 - t / 0.75);
        out[i] = static_cast<float>(SoftClip((1.3 * body + 0.9 * low + 1.2 * crackleFilter.band * std::exp(-t * 3.0)) * env));
    }
    RemoveDc(out, 1);
    Normalize(out, 0.26f);
    return out;
}

// The ship exploding: a long stereo rumble (decorrelated noise per side through closing
// low-passes), a deep falling boom, and two secondary blasts as the wreck breaks up.
std::vector<float> MakeExplosion() {
    const size_t n = static_cast<size_t>(2.4 * kRate);
    std::vector<float> l(n), r(n);
    Noise nl(301), nr(302), burst(303);
    Svf fl, fr, fb;
    Oscillator boom;
    double brown = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        const double cutoff = 120.0 + 5200.0 * std::exp(-t * 3.2);
        fl.Run(nl.Next(), cutoff, 0.7);
        fr.Run(nr.Next(), cutoff * 1.07, 0.7);
        brown = 0.995 * brown + 0.05 * burst.Next();
        double second = 0.0;
        for (double start : {0.28, 0.62}) {
            const double u = t - start;
            if (u >= 0) second += std::exp(-u * 7.0) * std::min(1.0, u / 0.004);
        }
        fb.Run(brown * 4.0, 900.0, 0.9);
        const double deep = boom.Sine(28.0 + 90.0 * std::exp(-t * 5.0)) * std::exp(-t * 2.2);
        const double env = std::min(1.0, t / 0.003) * std::exp(-t * 1.6) * std::max(0.0, 1.0 - t / 2.4);
        const double shared = 1.1 * deep + 0.8 * fb.low * second;
        l[i] = static_cast<float>(SoftClip((1.2 * fl.low + shared) * env));
        r[i] = static_cast<float>(SoftClip((1.2 * fr.low + shared) * env));
    }
    std::vector<float> out = Interleave(l, r);
    RemoveDc(out, 2);
    Normalize(out, 0.30f);
    return out;
}

// ---------------------------------------------------------------- the music

constexpr int kBpm = 140;
constexpr size_t kStep = kRate * 60 / kBpm / 4;  // one sixteenth: 4725 frames, exact
constexpr size_t kBar = kStep * 16;
constexpr int kBars = 40;
constexpr size_t kLoop = kBar * kBars;

struct Chord {
    int root;    // bass note (MIDI)
    int tones[3];  // voicing around the fourth octave
};
const Chord kAm{45, {69, 72, 76}}, kF{41, {65, 69, 72}}, kC{48, {67, 72, 76}}, kG{43, {67, 71, 74}},
    kE{40, {64, 68, 71}}, kDm{38, {62, 65, 69}};

// One chord per bar.
const Chord* const kChords[kBars] = {
    &kAm, &kF, &kC, &kG,                                  // intro
    &kAm, &kF, &kC, &kG, &kAm, &kF, &kG, &kE,             // A1
    &kAm, &kF, &kC, &kG, &kAm, &kF, &kG, &kE,             // A2 (+ lead)
    &kDm, &kF, &kAm, &kG, &kDm, &kF, &kE, &kE,            // B
    &kF, &kG, &kAm, &kE,                                  // breakdown and build
    &kAm, &kF, &kC, &kG, &kAm, &kF, &kG, &kE,             // A3
};

enum Section { kIntro, kA1, kA2, kB, kBreak, kA3 };
Section SectionOf(int bar) {
    if (bar < 4) return kIntro;
    if (bar < 12) return kA1;
    if (bar < 20) return kA2;
    if (bar < 28) return kB;
    if (bar < 32) return kBreak;
    return kA3;
}

struct Note {
    int step;    // sixteenth within the bar
    int length;  // sixteenths
    int pitch;   // MIDI
};
// The lead's two phrases, eight bars each.
const std::vector<std::vector<Note>> kPhraseA = {
    {{0, 2, 69}, {2, 2, 72}, {4, 4, 76}, {8, 2, 74}, {10, 2, 72}, {12, 4, 74}},
    {{0, 6, 72}, {6, 2, 69}, {8, 4, 77}, {12, 4, 76}},
    {{0, 2, 76}, {2, 2, 79}, {4, 4, 84}, {8, 2, 83}, {10, 2, 79}, {12, 4, 76}},
    {{0, 6, 74}, {6, 2, 71}, {8, 8, 79}},
    {{0, 2, 69}, {2, 2, 72}, {4, 4, 76}, {8, 2, 81}, {10, 2, 79}, {12, 4, 76}},
    {{0, 4, 77}, {4, 2, 76}, {6, 2, 74}, {8, 8, 72}},
    {{0, 2, 71}, {2, 2, 74}, {4, 4, 79}, {8, 4, 77}, {12, 4, 74}},
    {{0, 8, 76}, {8, 4, 80}, {12, 4, 83}},
};
const std::vector<std::vector<Note>> kPhraseB = {
    {{0, 4, 81}, {4, 4, 77}, {8, 4, 74}, {12, 4, 77}},
    {{0, 6, 81}, {6, 2, 84}, {8, 8, 81}},
    {{0, 4, 76}, {4, 4, 81}, {8, 4, 84}, {12, 4, 88}},
    {{0, 12, 86}, {12, 2, 84}, {14, 2, 83}},
    {{0, 4, 81}, {4, 4, 77}, {8, 4, 74}, {12, 4, 77}},
    {{0, 4, 79}, {4, 4, 81}, {8, 4, 84}, {12, 4, 86}},
    {{0, 8, 83}, {8, 4, 80}, {12, 4, 76}},
    {{0, 12, 80}, {12, 4, 83}},
};

size_t At(int bar, double step) { return static_cast<size_t>(bar) * kBar + static_cast<size_t>(step * kStep); }

void Kick(Stereo& out, size_t at, double gain) {
    Oscillator osc;
    Noise click(11);
    const size_t n = static_cast<size_t>(0.42 * kRate);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        const double hz = 46.0 + 120.0 * std::exp(-t * 30.0);
        double v = osc.Sine(hz) * std::exp(-t * 7.0) * std::min(1.0, t / 0.001);
        if (t < 0.003) v += 0.35 * click.Next() * (1.0 - t / 0.003);
        v = SoftClip(1.5 * v) * gain;
        out.AddWrapped(at + i, v, v);
    }
}

void Snare(Stereo& out, size_t at, double gain, uint32_t seed) {
    Oscillator body;
    Noise noise(seed);
    Svf filter;
    const size_t n = static_cast<size_t>(0.26 * kRate);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        filter.Run(noise.Next(), 4200.0, 0.7);
        const double v = (0.55 * body.Triangle(185.0 + 40.0 * std::exp(-t * 40.0)) * std::exp(-t * 28.0) +
                          0.8 * (filter.band + 0.4 * filter.high) * std::exp(-t * 14.0)) *
                         std::min(1.0, t / 0.001) * gain;
        out.AddWrapped(at + i, v, v);
    }
}

void Hat(Stereo& out, size_t at, double gain, double decay, double pan, uint32_t seed) {
    Noise noise(seed);
    Svf filter;
    Oscillator m1, m2, m3;
    const size_t n = static_cast<size_t>(decay * 6.0 * kRate);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        // Inharmonic squares give the metallic ring that noise alone lacks.
        const double metal = 0.3 * (m1.Pulse(3150.0, 0.5) + m2.Pulse(4720.0, 0.5) + m3.Pulse(6230.0, 0.5));
        filter.Run(noise.Next() + metal, 8500.0, 0.8);
        const double v = filter.high * std::exp(-t / decay) * gain;
        out.AddWrapped(at + i, v * (1.0 - pan), v * (1.0 + pan));
    }
}

void Crash(Stereo& out, size_t at, double gain) {
    Noise nl(71), nr(72);
    Svf fl, fr;
    const size_t n = static_cast<size_t>(2.0 * kRate);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        fl.Run(nl.Next(), 6000.0, 0.6);
        fr.Run(nr.Next(), 6300.0, 0.6);
        const double env = std::exp(-t * 2.2) * std::min(1.0, t / 0.002) * gain;
        out.AddWrapped(at + i, fl.high * env, fr.high * env);
    }
}

// Bass: two detuned saws and a sub sine through a low-pass whose envelope snaps open on each note.
void Bass(Stereo& out, size_t at, size_t length, int pitch, double gain, double brightness) {
    Oscillator a, b, sub;
    Svf filter;
    const double hz = MidiHz(pitch);
    const size_t n = length + static_cast<size_t>(0.03 * kRate);
    const double seconds = double(length) / kRate;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        const double raw = 0.5 * a.Saw(hz) + 0.5 * b.Saw(hz * 1.006) + 0.9 * sub.Sine(hz * 0.5);
        filter.Run(raw, 180.0 + brightness * 2200.0 * std::exp(-t * 14.0), 1.6);
        const double v = SoftClip(1.3 * filter.low) * Adsr(t, seconds, 0.003, 0.08, 0.7, 0.02) * gain;
        out.AddWrapped(at + i, v, v);
    }
}

void Arp(Stereo& out, size_t at, int pitch, double gain, double cutoff, double pan) {
    Oscillator osc, osc2;
    Svf filter;
    const double hz = MidiHz(pitch);
    const size_t n = static_cast<size_t>(0.16 * kRate);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        const double raw = osc.Pulse(hz, 0.25) + 0.3 * osc2.Saw(hz * 2.0);
        filter.Run(raw, cutoff * (0.5 + 1.5 * std::exp(-t * 25.0)), 2.5);
        const double v = filter.low * Adsr(t, 0.09, 0.002, 0.05, 0.5, 0.05) * gain;
        out.AddWrapped(at + i, v * (1.0 - pan), v * (1.0 + pan));
    }
}

void Lead(Stereo& out, size_t at, size_t length, int pitch, double gain) {
    Oscillator a, b, c, vibrato;
    Svf filter;
    const double hz = MidiHz(pitch);
    const double seconds = double(length) / kRate;
    const size_t n = length + static_cast<size_t>(0.12 * kRate);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        const double depth = std::min(1.0, std::max(0.0, (t - 0.15) / 0.25)) * 0.006;
        const double f = hz * (1.0 + depth * vibrato.Sine(5.5));
        const double raw = 0.5 * a.Saw(f * 0.997) + 0.5 * b.Saw(f * 1.003) + 0.35 * c.Pulse(f * 0.5, 0.5);
        filter.Run(raw, 1400.0 + 2600.0 * std::exp(-t * 6.0), 1.1);
        const double v = filter.low * Adsr(t, seconds, 0.008, 0.2, 0.75, 0.1) * gain;
        out.AddWrapped(at + i, v * 0.9, v * 1.0);
    }
}

void Pad(Stereo& out, size_t at, size_t length, const Chord& chord, double gain) {
    const double seconds = double(length) / kRate;
    const size_t n = length + static_cast<size_t>(0.5 * kRate);
    for (int voice = 0; voice < 3; ++voice) {
        Oscillator l1, l2, r1, r2;
        Svf fl, fr;
        const double hz = MidiHz(chord.tones[voice] - 12);
        for (size_t i = 0; i < n; ++i) {
            const double t = double(i) / kRate;
            const double env = Adsr(t, seconds, 0.35, 0.3, 0.8, 0.45) * gain;
            fl.Run(l1.Saw(hz * 0.996) + l2.Saw(hz * 1.009), 1500.0, 0.7);
            fr.Run(r1.Saw(hz * 1.004) + r2.Saw(hz * 0.991), 1500.0, 0.7);
            out.AddWrapped(at + i, fl.low * env, fr.low * env);
        }
    }
}

// A ping-pong delay, run round the loop twice so that the echoes of the last bars fall on the
// first ones (the second pass is the one kept).
void PingPong(Stereo& bus, size_t delay, double feedback, double mix) {
    std::vector<float> dl(delay), dr(delay);
    size_t p = 0;
    Stereo wet(bus.Size());
    Svf toneL, toneR;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < bus.Size(); ++i) {
            const double outL = dl[p], outR = dr[p];
            toneL.Run(bus.l[i] + outR * feedback, 3500.0, 0.7);
            toneR.Run(outL * feedback, 3500.0, 0.7);
            dl[p] = static_cast<float>(toneL.low);
            dr[p] = static_cast<float>(toneR.low);
            p = (p + 1) % delay;
            if (pass == 1) {
                wet.l[i] = static_cast<float>(outL);
                wet.r[i] = static_cast<float>(outR);
            }
        }
    }
    for (size_t i = 0; i < bus.Size(); ++i) {
        bus.l[i] += static_cast<float>(wet.l[i] * mix);
        bus.r[i] += static_cast<float>(wet.r[i] * mix);
    }
}

// A small Schroeder reverb (four combs, two all-passes per side), also run round the loop twice.
// Replaces the send in bus with the wet signal.
void Reverb(Stereo& bus) {
    struct Comb {
        std::vector<float> line;
        size_t p = 0;
        float store = 0;
        float Run(float x, float feedback, float damp) {
            const float out = line[p];
            store = out * (1 - damp) + store * damp;
            line[p] = x + store * feedback;
            p = (p + 1) % line.size();
            return out;
        }
    };
    struct AllPass {
        std::vector<float> line;
        size_t p = 0;
        float Run(float x) {
            const float b = line[p];
            line[p] = x + b * 0.5f;
            p = (p + 1) % line.size();
            return b - x;
        }
    };
    const size_t combL[4] = {1116, 1188, 1277, 1356}, allL[2] = {556, 441};
    std::vector<Comb> cl, cr;
    std::vector<AllPass> al, ar;
    for (size_t d : combL) {
        cl.push_back({std::vector<float>(d)});
        cr.push_back({std::vector<float>(d + 23)});
    }
    for (size_t d : allL) {
        al.push_back({std::vector<float>(d)});
        ar.push_back({std::vector<float>(d + 23)});
    }
    Stereo wet(bus.Size());
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < bus.Size(); ++i) {
            const float in = (bus.l[i] + bus.r[i]) * 0.05f;
            float ol = 0, or_ = 0;
            for (auto& c : cl) ol += c.Run(in, 0.82f, 0.3f);
            for (auto& c : cr) or_ += c.Run(in, 0.82f, 0.3f);
            for (auto& a : al) ol = a.Run(ol);
            for (auto& a : ar) or_ = a.Run(or_);
            if (pass == 1) {
                wet.l[i] = ol;
                wet.r[i] = or_;
            }
        }
    }
    bus = std::move(wet);
}

// Peak limiter with a 2 ms look-ahead and smooth release, run round the loop twice so the gain
// at the first frame continues from the last.
void Limit(Stereo& bus, double ceiling) {
    const size_t n = bus.Size();
    const size_t look = static_cast<size_t>(0.002 * kRate);
    std::vector<float> need(n);
    for (size_t i = 0; i < n; ++i) {
        const double p = std::max(std::fabs(bus.l[i]), std::fabs(bus.r[i]));
        need[i] = static_cast<float>(p > ceiling ? ceiling / p : 1.0);
    }
    // The gain wanted at i is the smallest need over the next `look` frames (wrapping).
    std::vector<float> target(n, 1.0f);
    for (size_t i = 0; i < n; ++i) {
        if (need[i] >= 1.0f) continue;
        for (size_t k = 0; k <= look; ++k) {
            float& t = target[(i + n - k) % n];
            t = std::min(t, need[i]);
        }
    }
    const double attack = 1.0 - std::exp(-1.0 / (0.0005 * kRate));
    const double release = 1.0 - std::exp(-1.0 / (0.15 * kRate));
    double gain = 1.0;
    std::vector<float> gains(n);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < n; ++i) {
            const double t = target[i];
            gain += (t - gain) * (t < gain ? attack : release);
            if (pass == 1) gains[i] = static_cast<float>(std::min(gain, t));
        }
    for (size_t i = 0; i < n; ++i) {
        bus.l[i] *= gains[i];
        bus.r[i] *= gains[i];
    }
}

std::vector<float> MakeMusic() {
    Stereo drums(kLoop), bass(kLoop), arp(kLoop), lead(kLoop), pad(kLoop);
    uint32_t seed = 1000;
    for (int bar = 0; bar < kBars; ++bar) {
        const Section s = SectionOf(bar);
        const Chord& chord = *kChords[bar];
        const bool lastOfSection = bar == 3 || bar == 11 || bar == 19 || bar == 27 || bar == 39;

        // Drums.
        if (bar == 0 || bar == 4 || bar == 12 || bar == 20 || bar == 32) Crash(drums, At(bar, 0), 0.25);
        for (int step = 0; step < 16; ++step) {
            const size_t at = At(bar, step);
            if (s != kBreak && step % 4 == 0) Kick(drums, at, 0.4);
            if (s == kB && (step == 14 || step == 7) && bar % 2 == 1) Kick(drums, at, 0.4);
            const bool backbeat = step == 4 || step == 12;
            if (backbeat && (s != kIntro || bar >= 2) && s != kBreak) Snare(drums, at, 0.4, ++seed);
            if (s != kBreak || bar >= 30) {
                const double accent = step % 4 == 2 ? 1.0 : step % 2 == 0 ? 0.55 : 0.35;
                if (s != kIntro || step % 2 == 0) Hat(drums, at, 0.11 * accent, 0.025, step % 2 ? 0.25 : -0.15, ++seed);
                if (step % 4 == 2 && s != kIntro && s != kBreak) Hat(drums, at, 0.07, 0.12, 0.3, ++seed);
            }
        }
        // Fills leading into the next section; the build bar is a rising snare roll.
        if (bar == 31) {
            for (int step = 0; step < 16; ++step) Snare(drums, At(bar, step), 0.1 + 0.3 * step / 15.0, ++seed);
        } else if (lastOfSection && bar != 3) {
            for (int step : {12, 13, 14, 15}) Snare(drums, At(bar, step), 0.25 + 0.04 * (step - 12), ++seed);
        }

        // Bass: driving eighths, the octave jumping up on the off-beats of beats two and four.
        const double brightness = s == kIntro ? 0.25 + 0.2 * bar : s == kBreak ? 0.3 : 1.0;
        if (s == kBreak && bar < 30) {
            Bass(bass, At(bar, 0), 15 * kStep, chord.root, 0.32, 0.2);
        } else {
            for (int step = 0; step < 16; step += 2) {
                const int pitch = chord.root + ((step == 6 || step == 14) ? 12 : 0);
                Bass(bass, At(bar, step), kStep * 3 / 2, pitch, 0.34, brightness);
            }
        }

        // Arpeggio: up and down two octaves of the chord, one note per sixteenth.
        if (s != kIntro) {
            static const int pattern[8] = {0, 1, 2, 3, 4, 3, 2, 1};
            const int tones[5] = {chord.tones[0], chord.tones[1], chord.tones[2], chord.tones[0] + 12, chord.tones[1] + 12};
            const double cutoff = s == kBreak ? 900.0 + 500.0 * (bar - 28) : s == kB ? 3200.0 : 2400.0;
            for (int step = 0; step < 16; ++step)
                Arp(arp, At(bar, step), tones[pattern[step % 8]], 0.19, cutoff, step % 2 ? 0.35 : -0.35);
        }

        // Lead.
        if (s == kA2 || s == kA3 || s == kB) {
            const auto& phrase = s == kB ? kPhraseB : kPhraseA;
            const int index = s == kA2 ? bar - 12 : s == kA3 ? bar - 32 : bar - 20;
            for (const Note& note : phrase[index])
                Lead(lead, At(bar, note.step), note.length * kStep - kStep / 4, note.pitch, 0.40);
        }

        // Pads under the B section and the breakdown.
        if (s == kB || s == kBreak) Pad(pad, At(bar, 0), kBar - kStep, chord, s == kBreak ? 0.15 : 0.10);
    }

    // Side-chain: the bass and pads duck under each kick, which gives the groove its pump.
    for (size_t i = 0; i < kLoop; ++i) {
        const int bar = static_cast<int>(i / kBar);
        if (SectionOf(bar) == kBreak) continue;
        const double sinceBeat = double(i % (kStep * 4)) / kRate;
        const double duck = 1.0 - 0.55 * std::exp(-sinceBeat * 18.0);
        bass.l[i] *= static_cast<float>(duck);
        bass.r[i] *= static_cast<float>(duck);
        pad.l[i] *= static_cast<float>(duck);
        pad.r[i] *= static_cast<float>(duck);
    }

    PingPong(arp, kStep * 3, 0.45, 0.5);   // dotted-eighth echoes
    PingPong(lead, kStep * 6, 0.35, 0.3);  // dotted-quarter echoes
    Stereo mix(kLoop);
    for (size_t i = 0; i < kLoop; ++i) {
        mix.l[i] = drums.l[i] + bass.l[i] + arp.l[i] + lead.l[i] + pad.l[i];
        mix.r[i] = drums.r[i] + bass.r[i] + arp.r[i] + lead.r[i] + pad.r[i];
    }
    Stereo space(kLoop);
    for (size_t i = 0; i < kLoop; ++i) {
        space.l[i] = 0.6f * (lead.l[i] + pad.l[i] + arp.l[i]) + 0.3f * drums.l[i];
        space.r[i] = 0.6f * (lead.r[i] + pad.r[i] + arp.r[i]) + 0.3f * drums.r[i];
    }
    Reverb(space);
    for (size_t i = 0; i < kLoop; ++i) {
        mix.l[i] += 0.35f * space.l[i];
        mix.r[i] += 0.35f * space.r[i];
    }

    // The offset goes before the level is set; the filter runs round the loop twice, keeping the
    // second pass, so that its state at the first frame continues from the last.
    DcBlocker left, right;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < kLoop; ++i) {
            const double l = left.Run(mix.l[i]), r = right.Run(mix.r[i]);
            if (pass == 1) {
                mix.l[i] = static_cast<float>(l);
                mix.r[i] = static_cast<float>(r);
            }
        }

    // Master: level so the loud sections sit just at the ceiling, then catch the remaining peaks.
    float peak = std::max(Peak(mix.l), Peak(mix.r));
    const float level = 0.36f / peak * 1.6f;  // about 4 dB of limiting on the loudest hits
    for (size_t i = 0; i < kLoop; ++i) {
        mix.l[i] *= level;
        mix.r[i] *= level;
    }
    Limit(mix, 0.35);
    return Interleave(mix.l, mix.r);
}

// ---------------------------------------------------------------- fixtures for the tests

// A tone of known shape for the decoder tests: a 441 Hz sine at amplitude 0.5 (100 samples a
// period at 44100 Hz), left and right in phase for stereo.
std::vector<float> Tone(int channels, int rate, double seconds) {
    const size_t n = static_cast<size_t>(seconds * rate);
    std::vector<float> out(n * channels);
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] = static_cast<float>(0.5 * std::sin(2.0 * kPi * 441.0 * double(i) / rate));
    return out;
}

bool WriteFixtures(const std::string& dir) {
    bool ok = true;
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        ok = WriteFile(dir + "/" + name, bytes) && ok;
    };
    const auto mono16 = WavBytes(Tone(1, 44100, 0.25), 1, 44100, 16);
    write("tone_mono16_44100.wav", mono16);
    write("tone_stereo16_48000.wav", WavBytes(Tone(2, 48000, 0.25), 2, 48000, 16));
    write("tone_mono8_22050.wav", WavBytes(Tone(1, 22050, 0.25), 1, 22050, 8));
    write("tone_stereo8_11025.wav", WavBytes(Tone(2, 11025, 0.25), 2, 11025, 8));
    const auto ogg = OggBytes(Tone(1, 44100, 0.5), 1, 44100, 0.5f);
    write("tone_mono_44100.ogg", ogg);
    write("tone_stereo_22050.ogg", OggBytes(Tone(2, 22050, 0.5), 2, 22050, 0.5f));
    // Exactly 441 periods: looped, these must continue the sine across the seam.
    write("loop_stereo_44100.ogg", OggBytes(Tone(2, 44100, 1.0), 2, 44100, 0.6f));
    write("loop_mono16_22050.wav", WavBytes(Tone(1, 22050, 1.0), 1, 22050, 16));

    // Broken files: every one of these must load as handle 0.
    write("empty.wav", {});
    write("empty.ogg", {});
    write("truncated.wav", std::vector<uint8_t>(mono16.begin(), mono16.begin() + mono16.size() / 2));
    write("header_only.wav", std::vector<uint8_t>(mono16.begin(), mono16.begin() + 44));
    std::vector<uint8_t> badFormat = mono16;
    badFormat[20] = 0x55;  // format tag 0x55 (MP3 in WAV): not a PCM layout we decode
    write("bad_format.wav", badFormat);
    std::vector<uint8_t> zeroChannels = mono16;
    zeroChannels[22] = 0;
    write("zero_channels.wav", zeroChannels);
    write("truncated.ogg", std::vector<uint8_t>(ogg.begin(), ogg.begin() + ogg.size() * 2 / 3));
    std::vector<uint8_t> damagedOgg = ogg;
    for (size_t i = 0; i < 64 && 40 + i < damagedOgg.size(); ++i) damagedOgg[40 + i] ^= 0x5a;  // headers
    write("damaged_header.ogg", damagedOgg);
    std::vector<uint8_t> garbage(2048);
    Noise noise(99);
    for (auto& b : garbage) b = static_cast<uint8_t>(noise.Next() * 127 + 128);
    write("noise.bin", garbage);
    std::vector<uint8_t> riffGarbage = garbage;
    std::memcpy(riffGarbage.data(), "RIFF", 4);
    write("garbage_riff.wav", riffGarbage);
    std::vector<uint8_t> oggGarbage = garbage;
    std::memcpy(oggGarbage.data(), "OggS", 4);
    write("garbage_ogg.ogg", oggGarbage);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--fixtures") {
        if (!WriteFixtures(argv[2])) {
            std::fprintf(stderr, "make_sounds: cannot write the fixtures into %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds <repo-root> | make_sounds --fixtures <directory>\n");
        return 2;
    }
    const std::string root = argv[1];
    struct Output {
        std::string path;
        std::vector<uint8_t> bytes;
    };
    std::vector<Output> outputs;
    outputs.push_back({root + "/data/sound/shot1.wav", WavBytes(MakeShot1(), 1, kRate, 16)});
    outputs.push_back({root + "/data/sound/shot2.ogg", OggBytes(MakeShot2(), 1, kRate, 0.5f)});
    outputs.push_back({root + "/data/sound/boom.wav", WavBytes(MakeBoom(), 1, kRate, 16)});
    outputs.push_back({root + "/data/sound/explosion.wav", WavBytes(MakeExplosion(), 2, kRate, 16)});
    outputs.push_back({root + "/data/music/starfall_drive.ogg", OggBytes(MakeMusic(), 2, kRate, 0.4f)});
    for (const Output& output : outputs) {
        if (output.bytes.empty() || !WriteFile(output.path, output.bytes)) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", output.path.c_str());
            return 1;
        }
        std::printf("%s: %zu bytes\n", output.path.c_str(), output.bytes.size());
    }
    return 0;
}
