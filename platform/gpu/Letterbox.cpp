// The letterbox rectangle: the picture scaled by the smaller of the two ratios, rounded to the
// nearest pixel, centred (an odd leftover puts the extra pixel in the right or bottom bar).
#include "platform/gpu/Letterbox.h"

#include <cstdint>

namespace wendry::gpu {

LetterboxRect Letterbox(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0)
        return {0, 0, areaWidth > 0 ? areaWidth : 0, areaHeight > 0 ? areaHeight : 0};
    const int64_t pw = pictureWidth, ph = pictureHeight, aw = areaWidth, ah = areaHeight;
    LetterboxRect box;
    // Compared as cross products, so an exact fit (a 4:3 window) is an exact fit, never off by one.
    if (aw * ph <= ah * pw) {  // the width decides: bars above and below
        box.width = areaWidth;
        box.height = static_cast<int>((2 * aw * ph + pw) / (2 * pw));
    } else {  // the height decides: bars left and right
        box.height = areaHeight;
        box.width = static_cast<int>((2 * ah * pw + ph) / (2 * ph));
    }
    box.x = (areaWidth - box.width) / 2;
    box.y = (areaHeight - box.height) / 2;
    return box;
}

}  // namespace wendry::gpu
