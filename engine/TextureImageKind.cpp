// The one rule that picks an image file's decoder from its name.
#include "engine/TextureImageKind.h"

namespace wendry {

TextureImageKind TextureImageKindOf(const std::string& FileName) {
    if (FileName.size() < 4) return TextureImageKind::None;
    std::string tail = FileName.substr(FileName.size() - 4);
    for (char& c : tail)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (tail == ".BMP") return TextureImageKind::Bmp;
    if (tail == ".JPG") return TextureImageKind::Jpg;
    if (tail == ".TGA") return TextureImageKind::Tga;
    if (tail == ".PNG") return TextureImageKind::Png;
    return TextureImageKind::None;
}

}  // namespace wendry
