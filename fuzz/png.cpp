// Fuzz target for PNG reading through libpng: any bytes must either decode or fail with a
// FileError (libpng's longjmp error path), never fault or leak; a picture that decodes must
// survive our writer and reader unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/base/Exception.h"
#include "platform/image/PngFile.h"

using namespace wendry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bitmap bitmap;
    try {
        bitmap = DecodePng(data, size, "fuzz.png");
    } catch (const FileError&) {
        return 0;
    }
    const std::vector<uint8_t> written = EncodePng(bitmap);
    if (!(DecodePng(written.data(), written.size(), "again.png") == bitmap)) std::abort();
    return 0;
}
