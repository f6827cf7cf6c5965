// Plays each of the game's sounds and then the music through the audio library, the way the
// game does (default device, 44100 Hz, three playbacks with takeover, looping stream).
//
//   audio_demo [--music-seconds N]     (run from the repository root; N defaults to 10)
//
// Headless: SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw audio_demo writes the output as
// signed 16-bit stereo at 44100 Hz into out.raw.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/audio/Audio.h"

using namespace wendry;

namespace {

void WaitWhilePlaying(uint32_t channel, int limitMs) {
    for (int waited = 0; waited < limitMs && BASS_ChannelIsActive(channel) == BASS_ACTIVE_PLAYING; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

int main(int argc, char** argv) {
    double musicSeconds = 10.0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--music-seconds") == 0 && i + 1 < argc) {
            musicSeconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: audio_demo [--music-seconds N]\n");
            return 2;
        }
    }
    if (!BASS_Init(-1, 44100, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "audio_demo: no audio device could be opened\n");
        return 1;
    }
    const char* const names[] = {"data\\sound\\shot1.wav", "data\\sound\\shot2.ogg", "data\\sound\\boom.wav",
                                 "data\\sound\\explosion.wav"};
    int status = 0;
    for (const char* name : names) {
        const HSAMPLE sample = BASS_SampleLoad(false, name, 0, 0, 3, BASS_UNICODE | BASS_SAMPLE_OVER_POS);
        if (!sample) {
            std::fprintf(stderr, "audio_demo: %s did not load\n", name);
            status = 1;
            continue;
        }
        std::printf("playing %s\n", name);
        std::fflush(stdout);
        const HCHANNEL channel = BASS_SampleGetChannel(sample, false);
        BASS_ChannelSetAttribute(channel, BASS_ATTRIB_VOL, 0.8f);
        BASS_ChannelPlay(channel, false);
        WaitWhilePlaying(channel, 5000);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));  // a gap between sounds
        BASS_SampleFree(sample);
    }
    const char* musicName = "data\\music\\starfall_drive.ogg";
    const HSTREAM music = BASS_StreamCreateFile(false, musicName, 0, 0, BASS_UNICODE | BASS_SAMPLE_LOOP);
    if (!music) {
        std::fprintf(stderr, "audio_demo: %s did not open\n", musicName);
        status = 1;
    } else if (musicSeconds > 0) {
        std::printf("playing %s for %.1f s\n", musicName, musicSeconds);
        std::fflush(stdout);
        BASS_ChannelSetAttribute(music, BASS_ATTRIB_VOL, 1.0f);
        BASS_ChannelPlay(music, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(musicSeconds * 1000)));
        BASS_ChannelPause(music);
    }
    BASS_StreamFree(music);
    BASS_Free();
    return status;
}
