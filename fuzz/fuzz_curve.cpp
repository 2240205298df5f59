// links: curves
// The curve record (SmCurve::load: pole count, degree, rational flag,
// dimension, poles, weights and knots, made into a kernel curve through its
// record checks), then what a board does with a loaded curve, its crossings
// with itself among them (for curves of a few poles: spans that do not
// move, repeated points and loops).
#include "fuzz/FuzzCommon.h"

#include "curves/SmCurve.h"
#include "foundation/io/Fio.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    QByteArray bytes = fuzz::bytes(data, size);
    QBuffer buffer(&bytes);
    Fio f(&buffer, Fio::Read);
    for (int i = 0; i < 2; ++i) {
        SmCurve curve;
        if (!curve.load(&f))
            break;
        const double length = curve.length();
        double x0, y0, x1, y1;
        (void)curve.getBoundingBox(x0, y0, x1, y1, false);
        (void)curve.getTightBoundingBox(&x0, &y0, &x1, &y1);
        double x, y, z;
        (void)curve.midPt(x, y, z);
        if (std::isfinite(length))
            (void)curve.getPointAtDistance(length / 3, x, y);
        double t, d;
        (void)curve.closestPoint(10, 20, t, d);
        SmCurve copy(curve);
        copy.reverse();
        const IwBSplineCurve* b = curve.getCurve() ? curve.getCurve()->AsBSpline() : nullptr;
        if (b && b->GetNumberOfControlPoints() <= 64) {
            QList<double> crossings;
            (void)curve.intersectSelf(crossings);
        }
    }
    return 0;
}
