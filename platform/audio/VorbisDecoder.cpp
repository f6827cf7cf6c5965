// libvorbisfile over our ByteSource (see VorbisDecoder.h).
#include "platform/audio/VorbisDecoder.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <cstring>

#include "platform/audio/ByteSource.h"

namespace wendry {

// source is the callbacks' user pointer, so it must outlive file; open tells the destructor
// whether ov_clear is needed.
struct VorbisDecoder::State {
    std::unique_ptr<ByteSource> source;
    OggVorbis_File file{};
    bool open = false;
    int section = 0;
};

namespace {
// vorbisfile asks for count items of size bytes; the byte count read is turned back into whole
// items.
size_t ReadCallback(void* buffer, size_t size, size_t count, void* user) {
    if (size == 0) return 0;
    return static_cast<ByteSource*>(user)->Read(buffer, size * count) / size;
}
// Offsets are relative to the ByteSource, which for a file window is already shifted by its base.
int SeekCallback(void* user, ogg_int64_t offset, int whence) {
    auto* source = static_cast<ByteSource*>(user);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<int64_t>(source->Tell());
    else if (whence == SEEK_END) base = static_cast<int64_t>(source->Size());
    const int64_t target = base + offset;
    // A target before the start is refused; past the end, Seek itself refuses.
    if (target < 0) return -1;
    return source->Seek(static_cast<uint64_t>(target)) ? 0 : -1;
}
// Position within the source's window.
long TellCallback(void* user) { return static_cast<long>(static_cast<ByteSource*>(user)->Tell()); }
}  // namespace

std::unique_ptr<VorbisDecoder> VorbisDecoder::Open(std::unique_ptr<ByteSource> source) {
    if (!source || source->Size() == 0) return nullptr;
    std::unique_ptr<VorbisDecoder> decoder(new VorbisDecoder());
    decoder->state_ = std::make_unique<State>();
    State& s = *decoder->state_;
    s.source = std::move(source);
    // No close callback: the ByteSource stays owned by State and is freed with it.
    const ov_callbacks callbacks{ReadCallback, SeekCallback, nullptr, TellCallback};
    if (ov_open_callbacks(s.source.get(), &s.file, nullptr, 0, callbacks) != 0) return nullptr;
    // Set only after success, so a failed open is never passed to ov_clear.
    s.open = true;
    const vorbis_info* info = ov_info(&s.file, -1);
    // Returning here destroys the decoder, whose destructor clears the opened file.
    if (!info || info->channels < 1 || info->rate < 1000 || info->rate > 384000) return nullptr;
    decoder->rate_ = static_cast<int>(info->rate);
    decoder->channels_ = info->channels;
    return decoder;
}

VorbisDecoder::~VorbisDecoder() {
    if (state_ && state_->open) ov_clear(&state_->file);
}

long VorbisDecoder::Decode(float* out, size_t maxFrames) {
    if (maxFrames == 0) return 0;
    float** pcm = nullptr;
    // Each call asks for at most 4096 frames, so callers must loop until 0.
    const int want = maxFrames > 4096 ? 4096 : static_cast<int>(maxFrames);
    const long got = ov_read_float(&state_->file, &pcm, want, &state_->section);
    if (got < 0) return -1;
    if (got == 0) return 0;
    // A chained file may change its layout between links; follow the current link's.
    const vorbis_info* info = ov_info(&state_->file, -1);
    const int channels = info ? info->channels : channels_;
    // The converter was built for the rate reported at open, so frames at another rate would play
    // at the wrong speed.
    if (info && info->rate != rate_) return -1;  // a rate change mid-stream is not supported
    const float* left = pcm[0];
    // Mono reads the same channel twice; with more than two, only the first two are used.
    const float* right = channels > 1 ? pcm[1] : pcm[0];
    for (long i = 0; i < got; ++i) {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
    }
    return got;
}

// A sample-exact seek: the loop seam must join the last frame to the first with nothing between.
bool VorbisDecoder::Rewind() { return ov_pcm_seek(&state_->file, 0) == 0; }

bool OggEndsComplete(const uint8_t* data, size_t size) {
    if (size == 0) return false;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // The whole input is handed to the sync layer at once, so every page is seen in one pass.
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(size));
    if (!buffer) {
        ogg_sync_clear(&sync);
        return false;
    }
    std::memcpy(buffer, data, size);
    ogg_sync_wrote(&sync, static_cast<long>(size));
    size_t consumed = 0;
    size_t lastPageEnd = 0;
    bool lastEos = false;
    bool any = false;
    ogg_page page;
    for (;;) {
        // A positive n is a whole page, CRC-checked, of n bytes; a negative n means -n bytes were
        // skipped to find the next page.
        const long n = ogg_sync_pageseek(&sync, &page);
        if (n == 0) break;  // no more complete pages
        if (n < 0) {
            consumed += static_cast<size_t>(-n);  // skipped garbage
            continue;
        }
        consumed += static_cast<size_t>(n);
        lastPageEnd = consumed;
        lastEos = ogg_page_eos(&page) != 0;
        any = true;
    }
    ogg_sync_clear(&sync);
    // Trailing bytes that form no complete page leave lastPageEnd short of size, so such data
    // fails too.
    return any && lastEos && lastPageEnd == size;
}

}  // namespace wendry
