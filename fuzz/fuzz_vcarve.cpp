// links: modifiers
// Polylines as text (the vcarve tool's input), sampled as an outline and
// carved along their centreline: the Voronoi sweep, the region masks, the
// chain shaping and the path ordering on whatever geometry the text draws.
// The first byte picks the bit (V-grooves of several sizes, a ballnose, a
// composite), the second the grid scale; the rest is the text.
#include "fuzz/BitGuard.h"
#include "fuzz/FuzzCommon.h"

#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "modifiers/centerline/CenterlinePointPath.h"
#include "modifiers/centerline/PolylineText.h"
#include "relief/vector/SplineData.h"

#include <cmath>

namespace {

// Inputs the engine would take seconds over teach the fuzzer nothing new:
// keep to glyph-sized drawings, long thin ones included (the region mask
// costs the drawing's whole box).
const int maxCorners = 400;
const double maxExtent = 2000;
const double maxArea = 250000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    static const bool standard = (initStandardBits(), true);
    (void)standard;
    fuzz::BitGuard guard;
    fuzz::Input input(data, size);
    const unsigned choice = input.byte();
    const int scale = 1 + int(input.byte() % 8);
    const QByteArray text(reinterpret_cast<const char*>(input.data()), qsizetype(input.size()));

    PolylineText::Input in;
    QString error;
    if (!PolylineText::parse(text, &in, &error))
        return 0;
    int corners = 0;
    for (const auto& line : in.polylines)
        for (const QelMath::Point2d& p : line) {
            if (++corners > maxCorners || !(std::fabs(p.x) <= maxExtent && std::fabs(p.y) <= maxExtent))
                return 0;
        }
    const QelMath::Rect2d box = PointPath::boundingBox(in.polylines);
    if (box.width() * box.height() > maxArea)
        return 0;

    Bit* bit = nullptr;
    switch (choice % 6) {
    case 0:
        bit = vg90;
        break;
    case 1:
        bit = vg60;
        break;
    case 2:
        bit = new Bit(QStringLiteral("fuzz V"), Bit::VGroove, 0.02f + float(choice / 6) / 64, 30 + int(choice / 6) * 10);
        break;
    case 3:
        bit = bn8;
        break;
    case 4:
        bit = new Bit(QStringLiteral("fuzz composite"), Bit::Composite, 0.5f, 0);
        break;
    default:
        bit = nullptr; // no bit: refused with a warning
        break;
    }
    const auto outline = PolylineText::outline(in);
    CenterlinePointPath engine(outline.get(), bit);
    const PathList paths = engine.getPaths(scale);
    // Every path point lies within reach of the drawing.
    for (int i = 0; i < paths.count(); ++i) {
        const Path* p = paths.at(i);
        const double far = 3 * maxExtent;
        if (!p->isEmpty() && !(std::fabs(p->minX()) <= far && std::fabs(p->maxX()) <= far &&
                               std::fabs(p->minY()) <= far && std::fabs(p->maxY()) <= far))
            __builtin_trap();
    }
    return 0;
}
