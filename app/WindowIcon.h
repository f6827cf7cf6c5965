#pragma once
// The window's icon: the player's ship, 64 x 64 pixels, RGBA bytes, top row first. The pixels are
// drawn by tools/make_art, which writes WindowIcon.cpp.
namespace wendry {

inline constexpr int kWindowIconWidth = 64;
inline constexpr int kWindowIconHeight = 64;
extern const unsigned char kWindowIconRgba[kWindowIconWidth * kWindowIconHeight * 4];

}  // namespace wendry
