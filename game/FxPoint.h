#pragma once
// A point handed to the shaders: the shockwave centre and age, or one bullet light.
// X, Y and Param lie next to each other so that &X can be passed as the first three floats of a
// shader constant register.
#include <cstddef>
#include <cstdint>

namespace wendry {

struct TFxPoint {
    bool Active;
    float X;
    float Y;
    float Param;  // shockwave: age in seconds; light: size (0.2)
};

static_assert(offsetof(TFxPoint, Y) == offsetof(TFxPoint, X) + sizeof(float) &&
                  offsetof(TFxPoint, Param) == offsetof(TFxPoint, Y) + sizeof(float),
              "X, Y and Param must be contiguous: they are uploaded as one float4 register");

// A grid position or screen point of two 32-bit integers.
struct TPoint {
    int32_t X;
    int32_t Y;
};

}  // namespace wendry
