// Fuzz target for the BMP reader: any bytes must either decode or fail with a FileError, never
// fault; a picture that decodes must survive our writer and reader unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/base/Exception.h"
#include "platform/image/BmpFile.h"

using namespace wendry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bitmap bitmap;
    try {
        bitmap = DecodeBmp(data, size, "fuzz.bmp");
    } catch (const FileError&) {
        return 0;
    }
    const std::vector<uint8_t> written = EncodeBmp(bitmap);
    if (!(DecodeBmp(written.data(), written.size(), "again.bmp") == bitmap)) std::abort();
    return 0;
}
