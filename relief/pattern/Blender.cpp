/*
 * Computes a full-strength blend in integers for the chosen mode, then fades it towards the base
 * by the opacity in the last line. Add, Subtract and AbsSubtract weigh the opacity in themselves
 * and return early, so it is not applied twice. An unlisted mode returns the top value whatever
 * the opacity.
 */
#include "relief/pattern/Blender.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdlib>

uint8_t Blender::blendPixel(uint8_t baseByte, uint8_t topByte, BlendType mode, float opacity)
{
    // Written as a negated range test so that NaN is reported too.
    if (!(opacity >= 0.0f && opacity <= 1.0f))
        qWarning("ASSERT: \"%s\" in %s (%d)", "opacity >= 0.0f && opacity <= 1.0f", "blend", 26);
    const int base = baseByte, top = topByte;
    auto clamp8 = [](int v) { return uint8_t(std::clamp(v, 0, 255)); };
    int r;
    switch (mode) {
    case Normal: r = top; break;
    case Add: return clamp8(base + int(opacity * top));
    case Subtract: {
        const int v = base + int(opacity * (top - 256));
        // A negative sum becomes 1, but an exact 0 stays: at full opacity, base 100 with top 100
        // gives -56, hence 1.
        return clamp8(v < 0 ? 1 : v);
    }
    case Multiply: r = (base * top) >> 8; break;
    case Screen: r = 255 - (((255 - base) * (255 - top)) >> 8); break;
    case Darken: r = std::min(base, top); break;
    case Lighten: r = std::max(base, top); break;
    case Difference: r = std::abs(255 - base - top); r = r ? r : 1; break;
    case AbsSubtract: {
        const int v = std::abs(base - int(opacity * top));
        return clamp8(v ? v : 1);
    }
    case Dodge2: r = base + top - ((base * top) >> 7); break;
    case Overlay:
        r = base >= 128 ? 255 - (((255 - base) * (255 - top)) >> 7) : (base * top) >> 7;
        break;
    case HardLight:
        r = top >= 128 ? 255 - (((255 - base) * (255 - top)) >> 7) : (base * top) >> 7;
        break;
    case SoftLight: {
        const int d = (base * top) >> 8;
        const int s = ((255 - base) * (255 - top)) >> 8;
        r = d + ((255 - s - d) >> 8) * base;
        break;
    }
    // Top 255 would divide by zero, so it is answered first.
    case ColorDodge: r = top == 255 ? 255 : std::min(255, 256 * base / (255 - top)); break;
    case ColorBurn:
        if (top == 0) {
            r = 0;
        } else {
            r = 255 - 256 * (255 - base) / top;
            r = r < 0 ? 1 : r;
        }
        break;
    default: return topByte;
    }
    return clamp8(int(opacity * r + (1 - opacity) * base));
}
