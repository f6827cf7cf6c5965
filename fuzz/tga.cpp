// Fuzz target for the TGA reader: any bytes must either decode or fail with a FileError, never
// fault; a picture that decodes must survive our writer and reader unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/BitmapEx.h"
#include "platform/base/Exception.h"

using namespace wendry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TBitmapEx bitmap;
    try {
        bitmap.LoadTgaFromMemory(data, size, "fuzz.tga");
    } catch (const FileError&) {
        return 0;
    }
    const std::vector<uint8_t> written = bitmap.EncodeTga();
    TBitmapEx again;
    again.LoadTgaFromMemory(written.data(), written.size(), "again.tga");
    if (!(again == bitmap)) std::abort();
    return 0;
}
