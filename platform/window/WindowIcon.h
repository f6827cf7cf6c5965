#pragma once
// The window's icon, drawn by code at start-up so it lives inside the executable (there is no
// resource section to load it from): a small fighter over a dark disc, in the game's palette.
#include <cstdint>

namespace wendry {

constexpr int WindowIconSize = 32;

// Fills Size x Size ARGB words (alpha in bits 24-31), top row first.
void DrawWindowIcon(uint32_t (&pixels)[WindowIconSize * WindowIconSize]);

}  // namespace wendry
