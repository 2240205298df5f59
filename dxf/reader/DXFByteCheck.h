#pragma once
// What a drawing file's bytes must be before dxflib may read them, and the
// bytes dxflib is then given.
//
// dxflib never returns on a line of 1024 characters or more (every binary
// drawing has such lines); it reads numbers leniently ("nan", "inf" and
// "abc" all become 0); it sizes arrays from the counts a file announces
// before reading what they count, keeps those sizes from one entity to the
// next when an entity gives none, and hands over as many items as were
// announced (zeros for the missing ones) or fewer than were there. So the
// file is walked once first, group by group as dxflib pairs its lines:
// - files dxflib cannot read are refused with the line that shows the fault
//   (binary, UTF-16, empty, a line too long, a group code that is not a
//   whole number, counts that add up to more than the file could hold);
// - each entity the import takes over (lines, arcs, circles, ellipses,
//   splines, polylines with their vertices) is noted with the first value
//   that should be a number and is not one, with the counts it announces
//   beside those it holds, and when it is made invisible (group 60);
// - the texts of every arc's two angles and every ellipse's two parameters
//   say how many digits they carry, and the real numbers of the entity and
//   of the whole file what precision their writer keeps
//   (DXFWrittenDigits), which dxflib's numbers no longer tell;
// - vertices that belong to no polyline are noted by line, viewports on
//   paper layouts counted;
// - dxflib is given a copy in which every count is the number of items
//   that follow it, every hatch has a loop group (dxflib hands the last
//   hatch's boundary over again for each hatch without one, which makes a
//   file of many such hatches take quadratic time), line ends are line
//   feeds (a carriage return alone ends a line too), a byte-order mark is
//   gone, and the file stops at its end-of-file mark. A file that needs
//   none of this is given as it is.
#include "dxf/entity/DXFGeometry.h"

#include <QByteArray>

#include <climits>
#include <vector>

namespace dxf {

// What the file says about one entity that dxflib hands over, beyond the
// values dxflib reads.
struct DXFObjectFacts
{
    // Its place among the entities of its kind in the file (from 0).
    long long ordinal = 0;
    // The line of its type name.
    long long line = 0;
    // The first value that should be a number and is not one (line 0:
    // none), as it stands in the file.
    long long badLine = 0;
    QByteArray badText;
    // Items announced by the entity's counts (notGiven without a count) and
    // items found: for a spline its knots, control points and fit points;
    // for a light polyline its vertices (first place only).
    static constexpr long long notGiven = LLONG_MIN;
    long long announced[3] = {notGiven, notGiven, notGiven};
    long long found[3] = {0, 0, 0};
    // An old-style polyline whose vertices end without their end mark.
    bool noSequenceEnd = false;
    // Made invisible (group 60 = 1), which dxflib does not read.
    bool invisible = false;

    bool countsDisagree(int i) const { return announced[i] != notGiven && announced[i] != found[i]; }
};

struct DXFByteCheck
{
    enum Fault {
        None,
        Binary,        // the binary form's header
        Utf16,         // text in UTF-16
        Empty,         // nothing but blanks
        LongLine,      // a line too long for dxflib
        BadGroupCode,  // a group code that is not a whole number
        CountTooLarge, // counts larger than the file could hold
    };
    // The kinds of entity the import takes over, each with its own
    // sequence of facts. Polylines old and light share one sequence, as
    // dxflib announces both alike.
    enum Kind { Line, Arc, Circle, Ellipse, Spline, Polyline, KindCount };

    // dxflib reads lines into a buffer of this size, with its end mark.
    static constexpr int MaxLineLength = 1023;

    Fault fault = None;
    // The 1-based line of the fault; that line's length for LongLine; its
    // text for BadGroupCode.
    long long line = 0;
    long long length = 0;
    QByteArray text;
    // True when the file has its end-of-file mark (a group 0 "EOF").
    bool endsWithEof = false;
    // The first line after the end-of-file mark that holds more than
    // blanks; 0 when there is none.
    long long afterEofLine = 0;
    // The bytes for dxflib (when there is no fault).
    QByteArray readable;
    // The facts of the entities with something to say, in file order per
    // kind; entities without are left out.
    std::vector<DXFObjectFacts> facts[KindCount];
    // For every arc and every ellipse in file order (Arc and Ellipse only):
    // how far rounding to their texts may have moved the span of its two
    // angles (or parameters), in the text's unit, by the precision of
    // their writer (DXFWrittenDigits).
    std::vector<DXFSpanRounding> angleRounding[KindCount];
    // For every polyline in file order: whether it is a light one.
    std::vector<bool> lightPolylines;
    // The lines of the vertices that follow no polyline, in file order.
    std::vector<long long> orphanVertexLines;
    // Viewports on paper layouts (dxflib hands them to no one).
    long long paperSpaceViewports = 0;

    static DXFByteCheck check(const QByteArray& bytes);
};

} // namespace dxf
