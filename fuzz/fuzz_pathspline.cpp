// links: relief
// Packed path splines (a carving's compact tool path: scale, origin, size
// and fixed-point points), then the path steps made from them at the scale
// a board uses and fitted into a rectangle. A spline read saves; that reads
// again and saves to the same bytes.
#include "fuzz/FuzzCommon.h"
#include "relief/pattern/tests/ReliefRoundTrips.h"

#include "foundation/io/Fio.h"
#include "relief/paths/Path.h"
#include "relief/paths/PathSpline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    QByteArray bytes = fuzz::bytes(data, size);
    QBuffer buffer(&bytes);
    Fio f(&buffer, Fio::Read);
    PathSpline spline;
    if (!spline.load(&f))
        return 0;
    {
        const QByteArray saved = reliefrt::written([&](Fio& w) { return spline.save(&w); });
        QString detail;
        fuzz::require(!saved.isNull() && roundtrip::comesBack(saved, reliefrt::pathSpline, &detail),
                      "a path spline comes back as it was saved", saved.isNull() ? QStringLiteral("no save") : detail);
    }
    {
        Path path;
        spline.genPath(path, 1.0);
    }
    {
        Path path;
        spline.genPath(path, 0, 0, 200, 100);
    }
    return 0;
}
