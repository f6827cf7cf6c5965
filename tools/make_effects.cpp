// make_effects: writes the game's particle effect files (.pee) from a readable description, and
// renders preview frames of an effect for tuning.
//
//   make_effects <description.txt> <output-dir>           write every effect
//   make_effects --check <description.txt> <output-dir>   exit 1 if a committed file differs
//   make_effects --preview <description.txt> <effect> <out.png> [options]
//       --sheet <image>   particle sheet (default data/texture/parts.jpg, 32 x 32 frames)
//       --frames a,b,c    frame numbers (at 60 updates a second) to show side by side
//       --bullet          move the emitter like a ship bullet (looping, flying up)
//       --loop            start the emitter looping without moving it
//
// Description format: '#' starts a comment; "[name]" starts the effect written to <name>.pee;
// "emitter.Field = value" and "particle.Field = value" set a field of the emitter record or of
// the particle template, with the field names of TParticle. A field that has a ...Max partner
// takes a range "low .. high" (particle.SpeedX = -2 .. 2 sets SpeedX and SpeedXMax). Colours are
// $AARRGGBB or 0xAARRGGBB. Unset fields are 0, except Kind (1 in the emitter, 2 in the template).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/TirraRender.h"
#include "engine/TirraTexture.h"
#include "particles/Particle.h"
#include "particles/ParticleEngine.h"
#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"
#include "platform/base/Random.h"
#include "platform/image/Bitmap.h"
#include "platform/image/PngFile.h"
#include "platform/window/Window.h"

namespace wendry {
namespace {

struct Effect {
    std::string name;
    TParticle emitter;
    TParticle particle;
};

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "make_effects: %s\n", message.c_str());
    std::exit(1);
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

double Number(const std::string& text, const std::string& where) {
    std::string t = Trim(text);
    if (!t.empty() && t[0] == '$') t = "0x" + t.substr(1);
    char* end = nullptr;
    const double v = (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) ? double(std::strtoull(t.c_str(), &end, 16))
                                                                                   : std::strtod(t.c_str(), &end);
    if (t.empty() || !end || *end != '\0') Fail(where + ": not a number: '" + text + "'");
    return v;
}

// Setters by field name; `high` is used for fields with a ...Max partner when a range is given.
using Setter = std::function<void(TParticle&, double low, double high, bool range)>;

std::map<std::string, Setter> Fields() {
    std::map<std::string, Setter> f;
#define PLAIN(name, type) f[#name] = [](TParticle& p, double v, double, bool) { p.name = type(v); };
#define RANGED(name, partner, type)                                  \
    f[#name] = [](TParticle& p, double lo, double hi, bool range) { \
        p.name = type(lo);                                           \
        if (range) p.partner = type(hi);                             \
    };                                                               \
    PLAIN(partner, type)
    PLAIN(X, double) PLAIN(Y, double) PLAIN(SpreadX, int32_t) PLAIN(SpreadY, int32_t)
    PLAIN(BaseX, double) PLAIN(BaseY, double) PLAIN(Color, uint32_t)
    PLAIN(ColorStart, uint32_t) PLAIN(ColorEnd, uint32_t) PLAIN(ColorTime, double)
    RANGED(AccelX, AccelXMax, double) RANGED(AccelY, AccelYMax, double)
    RANGED(SpeedX, SpeedXMax, double) RANGED(SpeedY, SpeedYMax, double)
    RANGED(Size, SizeMax, int32_t)
    PLAIN(Life, double) PLAIN(Frame, uint16_t) PLAIN(Kind, uint8_t)
    PLAIN(WaveX, uint8_t) PLAIN(WaveXPhase, double) PLAIN(WaveXAmp, double) PLAIN(WaveXAmpDelta, double)
    PLAIN(WaveY, uint8_t) PLAIN(WaveYPhase, double) PLAIN(WaveYAmp, double) PLAIN(WaveYAmpDelta, double)
    PLAIN(Converge, uint8_t) PLAIN(Rate, int32_t)
#undef RANGED
#undef PLAIN
    return f;
}

std::vector<Effect> Parse(const std::string& path) {
    std::ifstream in(path);
    if (!in) Fail("cannot open " + path);
    const std::map<std::string, Setter> fields = Fields();
    std::vector<Effect> effects;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string where = path + ":" + std::to_string(number);
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        line = Trim(line);
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3) Fail(where + ": bad section header");
            Effect e;
            e.name = line.substr(1, line.size() - 2);
            e.emitter.Kind = pkEmitter;
            e.particle.Kind = pkParticle;
            effects.push_back(e);
            continue;
        }
        if (effects.empty()) Fail(where + ": a field before the first [effect]");
        const size_t eq = line.find('=');
        const size_t dot = line.find('.');
        if (eq == std::string::npos || dot == std::string::npos || dot > eq) Fail(where + ": expected record.Field = value");
        const std::string record = Trim(line.substr(0, dot));
        const std::string field = Trim(line.substr(dot + 1, eq - dot - 1));
        const std::string value = Trim(line.substr(eq + 1));
        TParticle* target = record == "emitter" ? &effects.back().emitter
                            : record == "particle" ? &effects.back().particle
                                                   : nullptr;
        if (!target) Fail(where + ": unknown record '" + record + "' (emitter or particle)");
        const auto setter = fields.find(field);
        if (setter == fields.end()) Fail(where + ": unknown field '" + field + "'");
        const size_t dots = value.find("..");
        if (dots != std::string::npos) {
            const std::string maxName = field + "Max";
            if (!fields.count(maxName)) Fail(where + ": '" + field + "' takes no range");
            setter->second(*target, Number(value.substr(0, dots), where), Number(value.substr(dots + 2), where), true);
        } else {
            const double v = Number(value, where);
            setter->second(*target, v, v, false);
        }
    }
    if (effects.empty()) Fail(path + ": no effects");
    return effects;
}

std::vector<uint8_t> Encode(const Effect& e) {
    std::vector<uint8_t> bytes(kEffectFileSize);
    WriteParticleRecord(e.emitter, bytes.data());
    WriteParticleRecord(e.particle, bytes.data() + kParticleRecordSize);
    return bytes;
}

int Write(const std::vector<Effect>& effects, const std::string& dir, bool check) {
    int differing = 0;
    for (const Effect& e : effects) {
        const std::string path = dir + "/" + e.name + ".pee";
        const std::vector<uint8_t> bytes = Encode(e);
        // Never write an effect the game would refuse at start-up (its live-particle budget, its
        // largest particle): the engine's own load says so, naming the field.
        try {
            TParticleEngine(nullptr, nullptr).LoadEffect(bytes.data(), bytes.size(), "[" + e.name + "]");
        } catch (const FileError& error) {
            Fail(std::string(error.what()));
        }
        if (check) {
            std::vector<uint8_t> existing;
            try {
                existing = ReadWholeFile(path);
            } catch (const Exception& error) {
                std::fprintf(stderr, "%s\n", error.what());
            }
            if (existing != bytes) {
                std::fprintf(stderr, "make_effects: %s differs from its description\n", path.c_str());
                ++differing;
            }
            continue;
        }
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) Fail("cannot write " + path);
        std::printf("make_effects: wrote %s\n", path.c_str());
    }
    return differing ? 1 : 0;
}

// Renders the effect on the real device: a 256 x 256 panel per requested frame, the emitter
// started in the middle of the first panel's lower half (or flying up like a bullet).
int Preview(const std::vector<Effect>& effects, const std::string& name, const std::string& out,
            const std::string& sheet, const std::vector<int>& frames, bool bullet, bool loop) {
    const Effect* effect = nullptr;
    for (const Effect& e : effects)
        if (e.name == name) effect = &e;
    if (!effect) Fail("no effect named " + name);

    const int panel = 256;
    // Headless, asked for by name: the window refuses a driver that shows nothing unless it was.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Window::Options options;
    options.visible = false;
    options.width = 1024;
    options.height = 768;
    std::unique_ptr<Window> window = Window::Create(options);
    TTirraRender render;
    render.Initialize(window.get(), 1024, 768);
    TTirraTexture texture(&render);
    texture.LoadPatternFromFile(0, sheet, 128, 32, 32, 32, -1);

    const std::string temp = "/tmp/make_effects_preview.pee";
    {
        const std::vector<uint8_t> bytes = Encode(*effect);
        std::ofstream(temp, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    SetRandSeed(1);
    TParticleEngine engine(&render, &texture);
    const int32_t fx = engine.LoadEffect(temp);

    const int columns = int(frames.size());
    Bitmap strip(panel * columns, panel * 2, PixelFormat::Bits24);
    double x = panel / 2.0, y = panel * 1.5;
    double speed = 200;
    int32_t handle = engine.StartEffect(fx, bullet || loop, x, y);
    int frame = 0;
    size_t peak = 0;
    for (int c = 0; c < columns; ++c) {
        for (; frame < frames[size_t(c)]; ++frame) {
            if (bullet) {
                // The ship's bullet: speeds up by 80 px/s each second, flies up at pi times it.
                speed += 80.0 / 60.0;
                y -= speed / 60.0 * 3.1415927;
                engine.MoveEffect(handle, x, y);
            }
            engine.Update(1.0 / 60.0);
            peak = std::max(peak, engine.Particles.size());
        }
        render.BeginRender();
        render.Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        render.SetBlendMode(bmSrcAlpha);
        engine.Draw();
        render.FlushBuffer();
        std::vector<uint8_t> rgba;
        UINT w = 0, h = 0;
        render.Device->ReadPixels(nullptr, rgba, &w, &h);
        render.EndRender();
        // The region around the start point (or, for a bullet, around where it is now).
        const int left = int(x) - panel / 2;
        const int top = bullet ? std::max(0, int(y) - panel / 4) : int(panel * 1.5) - panel;
        for (int r = 0; r < panel * 2; ++r)
            for (int col = 0; col < panel; ++col) {
                const int sx = left + col, sy = top + r;
                if (sx < 0 || sy < 0 || sx >= int(w) || sy >= int(h)) continue;
                const uint8_t* px = &rgba[(size_t(sy) * w + size_t(sx)) * 4];
                strip.SetPixel(c * panel + col, r, 0xFF000000u | uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2]);
            }
        for (int r = 0; r < panel * 2; ++r) strip.SetPixel(c * panel, r, 0xFF404040);
        strip.TextOut(c * panel + 4, 4, "FRAME " + std::to_string(frames[size_t(c)]) + " N " +
                                        std::to_string(engine.Particles.size()), 0xFFFFFFFF, 0xFF000000);
    }
    SavePng(strip, out);
    std::printf("make_effects: %s, peak %zu records\n", out.c_str(), peak);
    std::remove(temp.c_str());
    return 0;
}

}  // namespace
}  // namespace wendry

int main(int argc, char** argv) {
    using namespace wendry;
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2) return Write(Parse(args[0]), args[1], false);
        if (args.size() == 3 && args[0] == "--check") return Write(Parse(args[1]), args[2], true);
        if (args.size() >= 4 && args[0] == "--preview") {
            std::string sheet = "data/texture/parts.jpg";
            std::vector<int> frames = {1, 5, 10, 20, 40};
            bool bullet = false, loop = false;
            for (size_t i = 4; i < args.size(); ++i) {
                if (args[i] == "--sheet" && i + 1 < args.size()) sheet = args[++i];
                else if (args[i] == "--bullet") bullet = true;
                else if (args[i] == "--loop") loop = true;
                else if (args[i] == "--frames" && i + 1 < args.size()) {
                    frames.clear();
                    std::stringstream list(args[++i]);
                    std::string item;
                    while (std::getline(list, item, ',')) frames.push_back(std::atoi(item.c_str()));
                } else Fail("unknown option " + args[i]);
            }
            return Preview(Parse(args[1]), args[2], args[3], sheet, frames, bullet, loop);
        }
    } catch (const std::exception& e) {
        Fail(e.what());
    }
    std::fprintf(stderr,
                 "usage: make_effects <description> <dir> | --check <description> <dir> |\n"
                 "       --preview <description> <effect> <out.png> [--sheet img] [--frames a,b] [--bullet] [--loop]\n");
    return 2;
}
