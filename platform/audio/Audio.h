#pragma once
// The game's audio library: sound samples, their playback channels and one looping music
// stream, played through one SDL audio device at 44100 Hz stereo. The calls carry the names and
// arguments the game and the shell use (BASS-style); the implementation is ours: WAV through SDL,
// OGG Vorbis through libvorbisfile, mixing by AudioMixer (platform/audio/AudioMixer.h) on the
// audio thread, the music decoded ahead on a thread of its own.
//
// Handles are 32-bit, 0 meaning none. Every call accepts 0 or a stale handle and then does
// nothing (returns 0 / false), so a game without audio runs silent without checking results.
// Calls are made from one thread (the game's); they never wait on decoding.
//
// File names are UTF-8 paths; "data\sound\shot1.wav" style backslashes are accepted. Wide and
// UTF-16 strings are accepted too (overloads below). BASS_UNICODE is accepted in the flags and
// changes nothing: the path's type says what it is.
#include <cstdint>

namespace wendry {

using HSAMPLE = uint32_t;   // a loaded sample
using HCHANNEL = uint32_t;  // one playback of a sample
using HSTREAM = uint32_t;   // a stream (the music); also usable where a channel is expected

// Flags (values as publicly documented for the BASS library).
constexpr uint32_t BASS_SAMPLE_LOOP = 0x4;           // a stream: loop at the end
constexpr uint32_t BASS_SAMPLE_OVER_POS = 0x20000;   // a sample: take over the playback furthest along
constexpr uint32_t BASS_UNICODE = 0x80000000u;       // accepted, no effect: paths are UTF-8
constexpr uint32_t BASS_ATTRIB_VOL = 2;              // channel attribute: volume, 0 (silent) .. 1

// Results of BASS_ChannelIsActive.
constexpr uint32_t BASS_ACTIVE_STOPPED = 0;
constexpr uint32_t BASS_ACTIVE_PLAYING = 1;
constexpr uint32_t BASS_ACTIVE_PAUSED = 3;

// Opens the output. device: -1 the default device, 0 no output (everything works, nothing is
// heard; the mixer can still be rendered by hand), n >= 1 the n-th device SDL lists.
// freq: the mix always runs at 44100 Hz (SDL converts if the hardware differs), so it is
// accepted and unused, as are flags, win and clsid. False when no device opens or the library
// is already initialised; then every load returns 0.
bool BASS_Init(int device, uint32_t freq, uint32_t flags, void* win, const void* clsid);

// Stops all output and frees every sample, channel and stream. False when not initialised.
bool BASS_Free();

// Loads a whole sample (WAV PCM 8/16-bit or OGG Vorbis; mono or stereo; any rate), decoded and
// converted to the mix format now. mem false: file is a UTF-8 path and offset/length select a
// part of the file (length 0: to the end). mem true: file points at length bytes in memory.
// max: simultaneous playbacks (1..65535). Returns 0 for a missing, empty, damaged or
// unsupported file, or before BASS_Init.
HSAMPLE BASS_SampleLoad(bool mem, const void* file, uint64_t offset, uint32_t length, uint32_t max,
                        uint32_t flags);

// The same for a path given as a wide (UTF-32 wchar_t) or UTF-16 string, for callers that keep
// file names in 16-bit strings; converted to UTF-8. (Passing nullptr needs a cast to pick one.)
HSAMPLE BASS_SampleLoad(bool mem, const wchar_t* file, uint64_t offset, uint32_t length, uint32_t max,
                        uint32_t flags);
HSAMPLE BASS_SampleLoad(bool mem, const char16_t* file, uint64_t offset, uint32_t length, uint32_t max,
                        uint32_t flags);

// Frees the sample and stops its channels. False for an unknown handle.
bool BASS_SampleFree(HSAMPLE handle);

// Hands out a channel of the sample, stopped at its start with volume 1: a channel that is not
// playing when there is one; else, with BASS_SAMPLE_OVER_POS, the playing one furthest along is
// taken over (the old channel handle stops working); else 0. onlynew is accepted and unused.
HCHANNEL BASS_SampleGetChannel(HSAMPLE handle, bool onlynew);

// Opens a stream (OGG Vorbis or WAV) that decodes incrementally while it plays. Same file
// arguments as BASS_SampleLoad (length 0: to the end). With BASS_SAMPLE_LOOP it loops without
// a gap. Returns 0 for a missing, empty or damaged file, or before BASS_Init.
HSTREAM BASS_StreamCreateFile(bool mem, const void* file, uint64_t offset, uint64_t length,
                              uint32_t flags);

HSTREAM BASS_StreamCreateFile(bool mem, const wchar_t* file, uint64_t offset, uint64_t length,
                              uint32_t flags);
HSTREAM BASS_StreamCreateFile(bool mem, const char16_t* file, uint64_t offset, uint64_t length,
                              uint32_t flags);

// Stops and frees the stream. False for an unknown handle.
bool BASS_StreamFree(HSTREAM handle);

// Starts a channel or stream. restart false: a paused one resumes where it stopped, a playing
// one goes on; restart true: it starts again from the beginning.
bool BASS_ChannelPlay(uint32_t handle, bool restart);

// Pauses a playing channel or stream, keeping its position. False when it is not playing.
bool BASS_ChannelPause(uint32_t handle);

// Stops a channel or stream and rewinds it.
bool BASS_ChannelStop(uint32_t handle);

// Sets an attribute; only BASS_ATTRIB_VOL (clamped to 0..1) is known. Takes effect from the
// next mixed block.
bool BASS_ChannelSetAttribute(uint32_t handle, uint32_t attrib, float value);

// BASS_ACTIVE_STOPPED, _PLAYING or _PAUSED; STOPPED for an unknown handle.
uint32_t BASS_ChannelIsActive(uint32_t handle);

}  // namespace wendry
