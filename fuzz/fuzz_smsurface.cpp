// links: curves
// The surface text file ("SMSURFACE 1", degrees, pole counts, knots, poles),
// then the height map a surface carving makes of it.
#include "fuzz/FuzzCommon.h"

#include "curves/generate/SmSurface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    std::unique_ptr<SmBSplineSurface> parsed = SmSurface::parse(data, size);
    if (!parsed)
        return 0;
    SmSurface surface;
    surface.setSurface(std::move(parsed));
    double u0, v0, u1, v1, z;
    if (surface.range(u0, v0, u1, v1))
        (void)surface.evaluate((u0 + u1) / 2, (v0 + v1) / 2, z);
    // A small box keeps each input quick; the sizes come from the program,
    // not from the file.
    surface.scaleTo(24, 16, 8);
    int x0 = 0, y0 = 0, w = 0, h = 0;
    double* map = nullptr;
    if (surface.evaluateForHeightData(x0, y0, w, h, map))
        delete[] map;
    return 0;
}
