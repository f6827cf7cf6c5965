// The audio library's calls (Audio.h) over one SDL audio device and AudioMixer. The device
// callback runs on SDL's audio thread and only mixes; decoding happens at load time (samples) or
// on the music stream's feeder thread.
#include "platform/audio/Audio.h"

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/ByteSource.h"
#include "platform/audio/MixFormat.h"
#include "platform/audio/MusicStream.h"
#include "platform/audio/SoundDecoder.h"

namespace wendry {
namespace {

// Heap-held so the mixer's address, given to SDL as callback userdata, stays fixed while the
// owning unique_ptr moves into g_library. Members are destroyed after the destructor body, so the
// device is closed before the mixer goes.
struct Library {
    AudioMixer mixer;
    SDL_AudioDeviceID device = 0;
    // The device goes first: its callback must not run while the mixer is being destroyed
    // (also when the program ends without BASS_Free).
    ~Library() {
        if (device != 0) SDL_CloseAudioDevice(device);  // waits for a running callback to return
    }
};

// Set only by a successful BASS_Init and cleared by BASS_Free. Every call tests it first, so calls
// made before initialisation or after freeing return 0 or false.
std::unique_ptr<Library> g_library;

// SDL passes a length in bytes. With 16-bit stereo, a 4096-byte buffer is 4096 / (2 * 2) = 1024
// frames for MixS16.
void FillDeviceBuffer(void* user, Uint8* stream, int length) {
    auto* mixer = static_cast<AudioMixer*>(user);
    mixer->MixS16(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(length) / (sizeof(int16_t) * kMixChannels));
}

// A null file yields no source. A zero length is allowed for a path, where it means to the end,
// but not for memory, which has no end to run to. For memory the offset is added straight to the
// pointer.
std::unique_ptr<ByteSource> OpenSource(bool mem, const void* file, uint64_t offset, uint64_t length) {
    if (file == nullptr) return nullptr;
    if (mem) {
        if (length == 0) return nullptr;
        return ByteSource::FromMemory(static_cast<const uint8_t*>(file) + offset, static_cast<size_t>(length));
    }
    return ByteSource::FromFile(static_cast<const char*>(file), offset, length);
}

// Encodes one code point, which callers keep at or below 0x10FFFF. For example, 0xE9 takes the
// two-byte branch and becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Takes each wchar_t as a whole code point. Values past 0x10FFFF and surrogates become U+FFFD. A
// null pointer gives an empty string.
std::string Utf8FromWide(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text) {
        const auto c = static_cast<char32_t>(*text);
        AppendUtf8(out, c > 0x10FFFF || (c >= 0xD800 && c < 0xE000) ? char32_t(0xFFFD) : c);
    }
    return out;
}

std::string Utf8FromUtf16(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) {
        char32_t c = *text;
        // Reading text[1] stays in bounds: if *text is nonzero, the next unit is at worst the
        // terminator, and 0 fails the range test. For example, D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[1]) - 0xDC00);
            ++text;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;  // an unpaired surrogate
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace

// Device 0 skips SDL entirely but still creates the library, so loads and mixing work silently. -1
// leaves name null, which SDL takes as the default device; n >= 1 maps to SDL index n-1. Each
// failure after SDL_InitSubSystem quits the subsystem again, so init and quit stay balanced.
bool BASS_Init(int device, uint32_t /*freq*/, uint32_t /*flags*/, void* /*win*/, const void* /*clsid*/) {
    if (g_library || device < -1) return false;
    auto library = std::make_unique<Library>();
    if (device != 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        const char* name = nullptr;
        if (device > 0) {
            name = SDL_GetAudioDeviceName(device - 1, 0);
            if (!name) {
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
                return false;
            }
        }
        SDL_AudioSpec want{};
        want.freq = kMixRate;
        want.format = AUDIO_S16SYS;
        want.channels = kMixChannels;
        want.samples = 1024;  // ~23 ms per callback: short enough for shots to feel immediate
        want.callback = FillDeviceBuffer;
        want.userdata = &library->mixer;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts from our format to whatever the hardware runs.
        library->device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
        if (library->device == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        // Unpausing starts the callbacks before g_library is set. This works because the callback
        // reaches only the mixer through its userdata.
        SDL_PauseAudioDevice(library->device, 0);
    }
    g_library = std::move(library);
    return true;
}

// hadDevice is read before the reset, because device 0 never initialised SDL audio and must not
// quit it.
bool BASS_Free() {
    if (!g_library) return false;
    const bool hadDevice = g_library->device != 0;
    g_library.reset();
    if (hadDevice) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return true;
}

// Reading and decoding run on the calling thread before the mixer's lock is taken, so the audio
// thread never waits on them.
HSAMPLE BASS_SampleLoad(bool mem, const void* file, uint64_t offset, uint32_t length, uint32_t max,
                        uint32_t flags) {
    if (!g_library || max == 0 || max > 65535) return 0;
    auto source = OpenSource(mem, file, offset, length);
    if (!source) return 0;
    std::vector<uint8_t> bytes;
    if (!source->ReadAll(bytes)) return 0;
    std::vector<float> pcm;
    if (!DecodeSound(bytes.data(), bytes.size(), pcm, kMaxSampleFrames)) return 0;
    return g_library->mixer.AddSample(std::move(pcm), max, flags);
}

HSAMPLE BASS_SampleLoad(bool mem, const wchar_t* file, uint64_t offset, uint32_t length, uint32_t max,
                        uint32_t flags) {
    if (mem || !file) return 0;  // a wide string names a file; memory comes as const void*
    // The temporary UTF-8 string lives until the end of this full expression, so its c_str() stays
    // valid for the whole nested call.
    return BASS_SampleLoad(false, static_cast<const void*>(Utf8FromWide(file).c_str()), offset, length, max, flags);
}

HSAMPLE BASS_SampleLoad(bool mem, const char16_t* file, uint64_t offset, uint32_t length, uint32_t max,
                        uint32_t flags) {
    if (mem || !file) return 0;
    return BASS_SampleLoad(false, static_cast<const void*>(Utf8FromUtf16(file).c_str()), offset, length, max, flags);
}

bool BASS_SampleFree(HSAMPLE handle) { return g_library && g_library->mixer.FreeSample(handle); }

HCHANNEL BASS_SampleGetChannel(HSAMPLE handle, bool /*onlynew*/) {
    return g_library ? g_library->mixer.GetChannel(handle) : 0;
}

HSTREAM BASS_StreamCreateFile(bool mem, const void* file, uint64_t offset, uint64_t length,
                              uint32_t flags) {
    if (!g_library) return 0;
    // The feeder is started before the stream is handed to the mixer, so decoding is already under
    // way when Mix first reads it.
    auto stream = MusicStream::Open(OpenSource(mem, file, offset, length), (flags & BASS_SAMPLE_LOOP) != 0);
    if (!stream) return 0;
    stream->StartFeeder();
    return g_library->mixer.AddStream(std::move(stream));
}

HSTREAM BASS_StreamCreateFile(bool mem, const wchar_t* file, uint64_t offset, uint64_t length,
                              uint32_t flags) {
    if (mem || !file) return 0;
    return BASS_StreamCreateFile(false, static_cast<const void*>(Utf8FromWide(file).c_str()), offset, length, flags);
}

HSTREAM BASS_StreamCreateFile(bool mem, const char16_t* file, uint64_t offset, uint64_t length,
                              uint32_t flags) {
    if (mem || !file) return 0;
    return BASS_StreamCreateFile(false, static_cast<const void*>(Utf8FromUtf16(file).c_str()), offset, length, flags);
}

bool BASS_StreamFree(HSTREAM handle) { return g_library && g_library->mixer.FreeStream(handle); }

bool BASS_ChannelPlay(uint32_t handle, bool restart) {
    return g_library && g_library->mixer.Play(handle, restart);
}

bool BASS_ChannelPause(uint32_t handle) { return g_library && g_library->mixer.Pause(handle); }

bool BASS_ChannelStop(uint32_t handle) { return g_library && g_library->mixer.Stop(handle); }

bool BASS_ChannelSetAttribute(uint32_t handle, uint32_t attrib, float value) {
    if (!g_library || attrib != BASS_ATTRIB_VOL) return false;
    return g_library->mixer.SetVolume(handle, value);
}

uint32_t BASS_ChannelIsActive(uint32_t handle) {
    return g_library ? g_library->mixer.State(handle) : BASS_ACTIVE_STOPPED;
}

}  // namespace wendry
