#pragma once
// The check of the board page's six fields (work-area length and width,
// the two margins, the two totals) against the machine's board limits:
// which values replace out-of-range or unreadable ones, and how a total
// that had to change is shared out between the work area and the margins.
#include "dxf/reader/DXFCommon.h"

#include <QString>

namespace dxf {

// The smallest and largest total length and width of a board, in the
// preview units.
struct DXFBoardLimits
{
    double minL = 6;
    double maxL = 144;
    double minW = 1.75;
    double maxW = 15;

    static DXFBoardLimits inUnits(E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE units);
};

enum class DXFBoardField { None = -1, Length = 0, Width = 1, MarginX = 2, MarginY = 3, TotalLength = 4, TotalWidth = 5 };

struct DXFBoardCheckInput
{
    // The six fields' texts, in DXFBoardField order.
    QString text[6];
    // The work area last shown and the stored new-board margins, all in
    // preview units: a typed value this close counts as unchanged.
    double boardLength = 0;
    double boardWidth = 0;
    double marginX = 0;
    double marginY = 0;
    DXFBoardField committed = DXFBoardField::None;
};

struct DXFBoardCheckResult
{
    // In DXFBoardField order: length, width, margin x, margin y, total
    // length, total width (preview units).
    double value[6] = {};
    bool flagged[6] = {};
    // Whether that direction's total fitted, so that its margin becomes the
    // stored new-board margin.
    bool storeMarginX = false;
    bool storeMarginY = false;
    // The margins to store then: as checked, before the sharing out.
    double storedMarginX = 0;
    double storedMarginY = 0;
};

DXFBoardCheckResult checkBoardFields(const DXFBoardCheckInput& in, const DXFBoardLimits& limits);

} // namespace dxf
