// Fuzz target for JPEG reading through libjpeg: any bytes must either decode or fail with a
// FileError (libjpeg's longjmp error path), never fault or leak.
#include <cstddef>
#include <cstdint>

#include "platform/base/Exception.h"
#include "platform/image/JpegFile.h"

using namespace wendry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const Bitmap bitmap = DecodeJpeg(data, size, "fuzz.jpg");
        if (bitmap.Empty()) __builtin_trap();  // a decoded picture always has pixels
    } catch (const FileError&) {
    }
    return 0;
}
