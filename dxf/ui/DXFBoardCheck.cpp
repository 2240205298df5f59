/*
 * Turns six typed texts into board values with a flag for each. Work area and margins are brought
 * into range first, because the totals are normally built from them; once either total was
 * committed, both totals come from their own texts instead. Length and width then go separately
 * through the same sharing step, which changes copies of the values but sets flags directly in the
 * result. The limits and the input must be in the same unit.
 */
#include "dxf/ui/DXFBoardCheck.h"

#include <algorithm>
#include <cmath>

namespace dxf {

DXFBoardLimits DXFBoardLimits::inUnits(E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE units)
{
    // The member defaults count as values in unit 0, so each limit is scaled by the same factor.
    const double k = DXFCommon::s_rInstance().getMeasurementUnitConversionFactor(0, units);
    DXFBoardLimits l;
    l.minL *= k;
    l.maxL *= k;
    l.minW *= k;
    l.maxW *= k;
    return l;
}

namespace {

struct Number
{
    double value = 0;
    bool parsed = false;
};

Number read(const QString& text)
{
    Number n;
    n.value = text.trimmed().toDouble(&n.parsed);
    if (!n.parsed || !std::isfinite(n.value)) {
        n.value = 0;
        n.parsed = false;
    }
    return n;
}

// One direction: the work-area size A, the margin M and the total T of the
// fields, with the indexes of their flags.
struct Direction
{
    double size;
    double margin;
    double total;
    bool* sizeFlag;
    bool* marginFlag;
    bool* totalFlag;
};

// Settles one direction on target, the total already clamped. When the total did not fit, the
// field just committed decides what gives way: a committed margin is recomputed around the size,
// otherwise the size shrinks or grows around the margin. With a limit of 144, length 140 and
// margin 5 make 150: committing the margin gives margin 2, committing the length gives length 134.
void distribute(Direction& d, double target, double minimum, bool fits, bool sizeCommitted, bool marginCommitted,
                bool totalCommitted, bool* store)
{
    (void)sizeCommitted;
    auto totalCases = [&](bool flagSize) {
        // The margin is kept while it leaves room: total 20 with margin 2 gives size 16.
        if (target > 2 * d.margin) {
            d.size = target - 2 * d.margin;
            if (flagSize)
                *d.sizeFlag = true;
        } else if (d.size <= minimum) {
            d.margin = (target - d.size) / 2;
            *d.marginFlag = true;
        } else {
            d.size = minimum;
            d.margin = 0;
            *d.sizeFlag = true;
            *d.marginFlag = true;
        }
    };
    if (fits) {
        *store = true;
        if (totalCommitted)
            totalCases(false);
    } else if (marginCommitted) {
        d.margin = (target - d.size) / 2;
        *d.marginFlag = true;
    } else if (totalCommitted) {
        totalCases(true);
        *d.totalFlag = true;
    } else {
        d.size = target - 2 * d.margin;
        *d.sizeFlag = true;
    }
    d.total = target;
}

} // namespace

DXFBoardCheckResult checkBoardFields(const DXFBoardCheckInput& in, const DXFBoardLimits& lim)
{
    DXFBoardCheckResult r;
    bool* f = r.flagged;
    const Number nL = read(in.text[0]), nW = read(in.text[1]), nMX = read(in.text[2]), nMY = read(in.text[3]),
                 nTL = read(in.text[4]), nTW = read(in.text[5]);
    // A text within 0.001 keeps the fuller value: 12.346 typed over 12.3456 leaves 12.3456.
    double L = std::abs(nL.value - in.boardLength) > 0.001 ? nL.value : in.boardLength;
    double W = std::abs(nW.value - in.boardWidth) > 0.001 ? nW.value : in.boardWidth;
    double MX = std::abs(nMX.value - in.marginX) >= 0.001 ? nMX.value : in.marginX;
    double MY = std::abs(nMY.value - in.marginY) >= 0.001 ? nMY.value : in.marginY;

    // Only zero or less is refused here, not a length under the minimum, since margins may still
    // lift the total: 5 with margins of 1 makes 7.
    if (!nL.parsed || L <= 0) {
        L = lim.minL;
        f[0] = true;
    } else if (L > lim.maxL) {
        L = lim.maxL;
        f[0] = true;
    }
    if (!nW.parsed || W <= 0) {
        W = lim.minW;
        f[1] = true;
    } else if (W > lim.maxW) {
        W = lim.maxW;
        f[1] = true;
    }
    if (!nMX.parsed || MX < 0) {
        MX = 0;
        f[2] = true;
    } else if (MX >= lim.maxL / 2) {
        // Needs the length already checked; length 100 of at most 144 gives margin 22.
        MX = (lim.maxL - L) / 2;
        f[2] = true;
    }
    if (!nMY.parsed || MY < 0) {
        MY = 0;
        f[3] = true;
    } else if (MY >= lim.maxW / 2) {
        MY = (lim.maxW - W) / 2;
        f[3] = true;
    }
    // The totals as typed matter only when one of them was committed; the
    // other total is recomputed and its old text is not judged.
    const bool totalL = in.committed == DXFBoardField::TotalLength;
    const bool totalW = in.committed == DXFBoardField::TotalWidth;
    double TL = nTL.value, TW = nTW.value;
    bool flagTL = false, flagTW = false;
    if (!nTL.parsed || TL < lim.minL) {
        TL = lim.minL;
        flagTL = true;
    } else if (TL > lim.maxL) {
        TL = lim.maxL;
        flagTL = true;
    }
    if (!nTW.parsed || TW < lim.minW) {
        TW = lim.minW;
        flagTW = true;
    } else if (TW > lim.maxW) {
        TW = lim.maxW;
        flagTW = true;
    }
    const bool totalCommitted = totalL || totalW;
    if (totalCommitted) {
        f[4] = flagTL && totalL;
        f[5] = flagTW && totalW;
    }
    double tL = totalCommitted ? TL : L + 2 * MX;
    double tW = totalCommitted ? TW : W + 2 * MY;
    const double cL = std::clamp(tL, lim.minL, lim.maxL), cW = std::clamp(tW, lim.minW, lim.maxW);
    // Exact comparison works because clamp returns an in-range value unchanged.
    const bool fitsL = cL == tL, fitsW = cW == tW;

    r.storedMarginX = MX;
    r.storedMarginY = MY;
    Direction dl{L, MX, tL, &f[0], &f[2], &f[4]};
    distribute(dl, cL, lim.minL, fitsL, in.committed == DXFBoardField::Length,
               in.committed == DXFBoardField::MarginX, totalL, &r.storeMarginX);
    Direction dw{W, MY, tW, &f[1], &f[3], &f[5]};
    distribute(dw, cW, lim.minW, fitsW, in.committed == DXFBoardField::Width,
               in.committed == DXFBoardField::MarginY, totalW, &r.storeMarginY);
    r.value[0] = dl.size;
    r.value[1] = dw.size;
    r.value[2] = dl.margin;
    r.value[3] = dw.margin;
    r.value[4] = dl.total;
    r.value[5] = dw.total;
    return r;
}

} // namespace dxf
