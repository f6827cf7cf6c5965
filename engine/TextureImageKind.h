#pragma once
// Which decoder an image file goes to, decided from its name alone. Texture loading
// (TTirraTexture::LoadFromFile, DecodeIntoTexels) and the TGA-reading bitmap (TBitmapEx) ask this
// one function, so a name can never select one reader for a texture and another for a bitmap.
#include <cstdint>
#include <string>

namespace wendry {

enum class TextureImageKind : uint8_t { None, Bmp, Jpg, Tga, Png };

// ".BMP", ".JPG", ".TGA" or ".PNG" as the last four characters of the name, ASCII letters
// compared without case; anything else (".jpeg" included) is None. A dot before the last
// folder separator never counts: the three letters after the dot hold no separator.
TextureImageKind TextureImageKindOf(const std::string& FileName);

}  // namespace wendry
