#pragma once
// Blending of two 8-bit values by a layer mode, mixed with the base by an
// opacity.
#include <cstdint>

namespace Blender {

// A fixed underlying type: stored modes outside the list are still
// representable (and reported as unknown) instead of undefined.
enum BlendType : int {
    Normal = 200,
    Add = 201,
    Subtract = 202,
    Multiply = 203,
    Screen = 204,
    Darken = 205,
    Lighten = 206,
    Difference = 207,
    AbsSubtract = 208,
    Dodge2 = 209,
    Overlay = 210,
    HardLight = 211,
    SoftLight = 212,
    ColorDodge = 213,
    ColorBurn = 214,
};

// Opacity outside 0..1 is reported and used as given.
uint8_t blendPixel(uint8_t base, uint8_t top, BlendType mode, float opacity);

} // namespace Blender
