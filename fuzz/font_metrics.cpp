// Fuzz target for the bitmap font's metrics reader and the text layout over whatever table it
// leaves: any bytes must either load or raise a FileError, and measuring text must stay finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/TirraFont.h"
#include "platform/base/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace wendry;
    TTirraFont font(nullptr);
    font.Spacing = 1;
    try {
        font.LoadMetrics(data, size, "fuzz.tef");
    } catch (const FileError&) {
    }
    std::string every(256, '\0');
    for (int c = 0; c < 256; ++c) every[size_t(c)] = char(c);
    const float width = font.TextWidth(every, 1.5f);
    if (!std::isfinite(width)) __builtin_trap();
    // Without a texture the drawing operations must do nothing at all.
    font.TextOut(every, 0xFFFFFFFF, 0, 0, 1);
    font.TextOutAligned(every, 0xFFFFFFFF, 512, 0, 2, taCenter);
    font.TextOutCentered(every, 0xFFFFFFFF, 512, 0, 1);
    return 0;
}
