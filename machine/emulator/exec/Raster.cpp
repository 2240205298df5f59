#include "machine/emulator/Bits.h"
#include "machine/emulator/Config.h"
#include "machine/emulator/Frame.h"
#include "machine/emulator/Motion.h"
#include "machine/emulator/Velocity.h"
#include "machine/emulator/exec/Carve.h"
#include "machine/emulator/exec/Reader.h"
#include <algorithm>
#include <vector>

namespace emu {

namespace {
int currentRow = 0;
i32 ofsZShifted = 0;

// Working buffers, sized for each carve from its own header and kept for
// the next carve's reuse.
std::vector<i16> rowPrev, rowNext;
std::vector<u8> histLine, histPrev;

i64 iabs(i64 v)
{
    return v < 0 ? -v : v;
}
} // namespace

int getRasterRow()
{
    return currentRow;
}

namespace {

// One relief carved line by line: the header and rows read from the
// program, each line swept back and forth along y over the samples, a
// sample cut only as deep as the history of the lines before allows.
class RasterCarve
{
public:
    RasterCarve(FileUtil& file, u16 flags, const Point& S, const Point& P0, const Point& D, i32 fullDepth)
        : file(file), flags(flags), S(S), P(P0), D(D), fullDepth(fullDepth)
    {
    }
    int run(i32 rotaryScale);

private:
    void chooseSteps();
    void planLayers(i32 rotaryScale);
    int readHeader();
    int readRow(std::vector<i16>& row);
    void approach();
    i32 depthAt(int s, bool* reach) const;
    bool startLine();
    int readRowsFor(i64 m);
    void sweepLine();
    bool limitedAt(int frontier, int eff, i32 depth, i32 h) const;
    void cutSample(i32 y, i32 depth);
    void endLine();

    FileUtil& file;
    const u16 flags;
    const Point S;
    Point P;
    const Point D;
    const i32 fullDepth;

    // The machine and the bit.
    const i32 xc = cpi(AXIS_X);
    const float zInch = ipc(AXIS_Z);
    const i32 K = cpiTimes(AXIS_Z, 0.125f);
    float r = 0;
    i16 q = 0;
    i32 xstep = 0, ystep = 0;
    i32 T = 0, R = 0;
    // Rotary layers: each line a layer G deeper, while the layering lasts.
    bool layered = false;
    i32 G = 0;
    bool mirrored = false;
    // The relief and the heights it is carved between.
    int columns = 0, rows = 0, n = 0;
    i32 O = 0, Lz = 0, B = 0, thick = 0, past = 0, W = 0;

    // The sweep.
    i32 curX = 0;
    int j = 0;
    int dir = 1;
    i32 curZ = 0;
    i32 fx = 0;
    bool layering = false;
    i32 layerLimit = 0;
    int layerLines = 0;
    bool reachedLimit = true;
    bool haveSpeed = false;
    bool lastPlunge = false;
    i32 lastHeight = 0, lastDepth = 0, speed = 0;
    i32 tolerance = 0;
    i32 absStep = 0;
};

// The steps across and along the lines and the bit's speed, by quality and
// bit size.
void RasterCarve::chooseSteps()
{
    r = currBit.radius;
    if (currBit.typeMask == 0 || r < 0.03125f)
        r = 0.03125f;
    q = currQuality;
    const bool big = r > 0.0625f;
    float xf, yf;
    switch (q) {
    case 1:
        xf = big ? 0.0234375f : 0.010416667f;
        yf = 0.01f;
        break;
    case 3:
        xf = big ? 0.010416667f : 0.0052083335f;
        yf = 0.006f;
        break;
    case 4:
        xf = big ? 0.0056818184f : 0.00390625f;
        yf = 0.006f;
        break;
    default:
        xf = big ? 0.015625f : 0.0078125f;
        yf = 0.01f;
        break;
    }
    xstep = std::max(cpiTimes(AXIS_X, xf), 1);
    ystep = std::max(cpiTimes(AXIS_Y, yf), 1);
    const int k = (currBit.id >= 1 && currBit.id < 5) ? currBit.id : 2;
    const int qi = (q >= 1 && q <= 4) ? q : 2;
    ofsZShifted = rasZOffsetTable[(qi - 1) * 4 + k - 1] / 128;
    T = currBit.length > 1.0f ? K / 64 : 0;
    R = currBit.calcVelocity(BOP_RASTER, q);
}

void RasterCarve::planLayers(i32 rotaryScale)
{
    layered = (flags & 0x60) == 0x60;
    if (flags & 0x20) {
        xstep = std::max(static_cast<i32>(static_cast<i64>(xstep) * rotaryScale / 256), 1);
        const i32 linesPerHalf = (xc / 2) / xstep;
        if (linesPerHalf > 0)
            G = ftoi(static_cast<float>(wsub(wadd(P.z, D.z), S.z)) * zInch / static_cast<float>(linesPerHalf)
                * static_cast<float>(cpi(AXIS_Z)));
        if (G < 1)
            layered = false;
    }
    mirrored = (flags & 0x04) != 0;
    if (mirrored) {
        xstep = -xstep;
        P.x = wsub(P.x, D.x);
    }
}

// The relief header. Zero rows, columns or level word would divide by
// zero below: the data is refused as a bad row.
int RasterCarve::readHeader()
{
    pattern.fill = pattern.index = 0;
    columns = static_cast<int>(file.read16u());
    rows = static_cast<int>(file.read16u());
    const int level = static_cast<int>(file.read16u());
    if (columns == 0 || rows == 0 || level == 0 || columns > kMaxRasterColumns)
        return 9;
    pattern.columns = columns;
    pattern.rows = rows;
    pattern.size = D;
    pattern.numerator = D.z;
    pattern.denominator = level;
    pattern.countsPerRow = static_cast<i32>(std::max<i64>(static_cast<i64>(D.x) * 256 / rows + 1, 1));
    pattern.countsPerColumn = static_cast<i32>(std::max<i64>(static_cast<i64>(D.y) * 256 / columns + 1, 1));
    pattern.firstRowPosition = file.tell();
    pattern.rowsRead = 0;
    const i64 n64 = static_cast<i64>(wsub(D.y, 1)) / ystep + 2;
    const i64 lines64 = iabs(static_cast<i64>(D.x)) / iabs(xstep) + 2;
    // Buffers and work are sized from the program's own words: a carve far
    // beyond any board the machine takes is refused as bad data.
    if (n64 < 1 || n64 > kMaxRasterSamples || lines64 > kMaxRasterSamples || n64 * lines64 > kMaxRasterVisits)
        return 9;
    n = static_cast<int>(n64);
    rowPrev.assign(static_cast<size_t>(columns), 0);
    rowNext.assign(static_cast<size_t>(columns), 0);
    histLine.assign(static_cast<size_t>(n), 0);
    histPrev.assign(static_cast<size_t>(n), 0);
    return 0;
}

// The next row of the relief; past the last, a flat row, or on a rotary
// carve the relief again from its first row.
int RasterCarve::readRow(std::vector<i16>& row)
{
    if (pattern.rowsRead >= rows) {
        if (!(flags & 0x20)) {
            std::fill(row.begin(), row.end(), 0);
            ++pattern.rowsRead;
            return 0;
        }
        if (pattern.rowsRead % rows == 0) {
            pattern.fill = pattern.index = 0;
            file.seek(pattern.firstRowPosition);
        }
    }
    const int e = patread(file, row.data(), columns);
    ++pattern.rowsRead;
    return e;
}

void RasterCarve::approach()
{
    const Point e = MotionEndingPosition();
    MoveToPointP(Point {e.x, e.y, 0}, 3072);
    MoveToPointP(Point {mirrored ? wsub(P.x, xc) : wadd(P.x, xc), P.y, 0}, 435);
    MoveToPointP(Point {P.x, P.y, 0}, 435);
}

// The depth at sample s of the line, interpolated between the two rows
// read and the columns either side; reach is set where a rotary layer
// holds it back.
i32 RasterCarve::depthAt(int s, bool* reach) const
{
    const i32 y = std::min(wadd(P.y, s * ystep), wsub(wadd(P.y, D.y), 1));
    const i64 qy = static_cast<i64>(wsub(y, P.y)) * 65536 / pattern.countsPerColumn;
    i64 c = qy >> 8;
    const i64 fy = qy & 255;
    c = std::clamp<i64>(c, 0, columns - 1);
    const i64 a = rowPrev[static_cast<size_t>(c)];
    const i64 b = rowNext[static_cast<size_t>(c)];
    const i64 a1 = c + 1 < columns ? rowPrev[static_cast<size_t>(c + 1)] : 0;
    const i64 b1 = c + 1 < columns ? rowNext[static_cast<size_t>(c + 1)] : 0;
    i64 d = ((b - a) * fx + (a1 - a) * fy + (a + b1 - a1 - b) * (fx * fy / 256) + a * 256) / 256;
    if (d > 0) {
        d += static_cast<i64>(O) + B;
        if (d >= thick)
            d = past;
    }
    if (layering && d >= layerLimit) {
        d = layerLimit;
        if (reach)
            *reach = true;
    }
    return static_cast<i32>(std::clamp<i64>(d, INT32_MIN, INT32_MAX));
}

// Deepens the rotary layer for the next line; false once the lines have
// passed the relief's far end.
bool RasterCarve::startLine()
{
    if (layering) {
        if (reachedLimit && static_cast<i64>(layerLines) * absStep < xc / 2) {
            layerLimit = wadd(layerLimit, G);
            ++layerLines;
        } else {
            layering = false;
        }
    }
    const i64 allowance = static_cast<i64>(absStep) * layerLines;
    return !(!mirrored ? static_cast<i64>(curX) < static_cast<i64>(P.x) - D.x + 1 - allowance
                       : static_cast<i64>(curX) > static_cast<i64>(P.x) + D.x - 1 + allowance);
}

// Reads on until the two rows about the line at distance m are in.
int RasterCarve::readRowsFor(i64 m)
{
    currentRow = static_cast<int>(std::min<i64>(m * 256 / pattern.countsPerRow, INT32_MAX - 2));
    int err = 0;
    while (err == 0 && pattern.rowsRead < currentRow + 2) {
        MotionFlush(false);
        std::swap(rowPrev, rowNext);
        err = readRow(rowNext);
    }
    return err;
}

// Whether a sample deeper than its history allows is held back: always
// behind the frontier; at the frontier unless the whole width of the bit
// ahead may go as deep.
bool RasterCarve::limitedAt(int frontier, int eff, i32 depth, i32 h) const
{
    if (depth <= h * 64 + K + 329)
        return false;
    if (j != frontier)
        return true;
    for (int w = 0; w <= W; ++w) {
        const int i = j + w * eff;
        if (i < 0 || i >= n)
            break;
        if (depthAt(i, nullptr) / 64 < histLine[static_cast<size_t>(i)] + T)
            return false;
    }
    return true;
}

// Moves the bit to the sample at y: down to depth, or up clear of the wood
// where there is nothing to cut.
void RasterCarve::cutSample(i32 y, i32 depth)
{
    if (depth > 0) {
        const bool plunge = (depth - K) / 64 >= histPrev[static_cast<size_t>(j)];
        const i32 height = wsub(curZ, S.z);
        if (!(haveSpeed && plunge == lastPlunge && iabs(static_cast<i64>(height) - lastHeight) <= tolerance
                && iabs(static_cast<i64>(depth) - lastDepth) <= tolerance)) {
            speed = currBit.calcVelocity(BOP_RASTER, q, plunge, ftoi(static_cast<float>(height) * zInch * 256.0f),
                ftoi(static_cast<float>(depth) * zInch * 256.0f));
            haveSpeed = true;
            lastPlunge = plunge;
            lastHeight = height;
            lastDepth = depth;
        }
        i32 v = speed;
        if (layering)
            v = std::min(v, 256);
        else if (flags & 0x20)
            v = std::min(v, 512);
        if (curZ <= Lz)
            MoveToPointP(Point {curX, y, curZ}, R);
        curZ = wadd(S.z, depth);
        MoveToPointP(Point {curX, y, curZ}, v);
    } else if (curZ > Lz) {
        MoveToPointP(Point {curX, y, Lz}, R);
        curZ = Lz;
        MotionFlush(false);
    }
}

// One line: the frontier advances in the line's direction; where a sample
// is held back the bit turns and clears the samples behind it before it
// goes on.
void RasterCarve::sweepLine()
{
    int frontier = j;
    bool turned = false;
    reachedLimit = false;
    i64 guard = static_cast<i64>(n) * 256 + 4096;
    while (frontier >= 0 && frontier < n && guard-- > 0) {
        const int eff = turned ? -dir : dir;
        const i32 y = std::min(wadd(P.y, j * ystep), wsub(wadd(P.y, D.y), 1));
        i32 depth = depthAt(j, &reachedLimit);
        const i32 h = histLine[static_cast<size_t>(j)];
        const bool limited = limitedAt(frontier, eff, depth, h);
        if (limited)
            depth = h * 64 + K;
        histLine[static_cast<size_t>(j)] = static_cast<u8>(std::clamp((depth + 32) / 64, 0, 255));
        bool hold = false;
        bool skip = false;
        if (j == frontier) {
            hold = turned;
            turned = false;
            if (!limited) {
                hold = false;
                frontier += dir;
            }
        } else if (!limited && !turned && (dir > 0 ? j > frontier : j < frontier)) {
            turned = true;
            skip = true;
        }
        if (!skip)
            cutSample(y, depth);
        if (!hold) {
            const int next = j + eff;
            if ((next >= n && eff > 0) || (next < 0 && eff < 0)) {
                if (eff == dir)
                    turned = true;
            }
            j = std::clamp(next, 0, n - 1);
        }
    }
}

// Turns for the next line; the history of this line, lowered by the step
// between lines, limits the next.
void RasterCarve::endLine()
{
    dir = -dir;
    const i32 s = layering ? G / 64 : ofsZShifted;
    std::swap(histPrev, histLine);
    for (int i = 0; i < n; ++i)
        histLine[static_cast<size_t>(i)] = static_cast<u8>(std::max(0, histPrev[static_cast<size_t>(i)] - s));
    curX = wsub(curX, xstep);
}

int RasterCarve::run(i32 rotaryScale)
{
    chooseSteps();
    planLayers(rotaryScale);
    if (readHeader() != 0)
        return 9;
    O = ((flags & 0x08) && SizeVector.z >= fullDepth) ? wsub(SizeVector.z, fullDepth) : 0;
    Lz = wsub(std::min(P.z, S.z), cpiTimes(AXIS_Z, 0.1f));
    B = wsub(P.z, S.z);
    thick = SizeVector.z;
    past = wadd(thick, cpiTimes(AXIS_Z, 0.07f));
    int err = readRow(rowPrev);
    if (err == 0)
        err = readRow(rowNext);
    if (err != 0)
        return err;
    W = 2 * (cpiTimes(AXIS_Y, r) / ystep);

    approach();
    const bool savedMiss = missDetectionFlag;
    missDetectionFlag = true;
    curX = P.x;
    layering = layered;
    layerLimit = O;
    speed = R;
    tolerance = cpiTimes(AXIS_Z, 0.1f);
    absStep = xstep < 0 ? -xstep : xstep;
    while (startLine()) {
        const i64 m = iabs(static_cast<i64>(curX) - P.x);
        err = readRowsFor(m);
        if (err != 0)
            break;
        const i64 rowPos = m > D.x ? m - D.x : m;
        fx = static_cast<i32>((rowPos * 65536 / pattern.countsPerRow) & 255);
        sweepLine();
        endLine();
    }
    MotionFlush(true);
    missDetectionFlag = savedMiss;
    const Point e = MotionEndingPosition();
    MoveToPoint(Point {e.x, e.y, Lz}, 435);
    return err;
}

} // namespace

int CarveRasterPattern(FileUtil& file, u16 flags, const Point& S, const Point& P0, const Point& D,
    i32 fullDepth, i32 rotaryScale)
{
    return RasterCarve(file, flags, S, P0, D, fullDepth).run(rotaryScale);
}

int CarveRasterRegion(const Point& A, const Point& E, i32 step)
{
    const i32 depth = ftoi(static_cast<float>(E.z) * ipc(AXIS_Z) * 256.0f);
    const i32 plungeSpeed = currBit.calcVelocity(BOP_RASTER, 2, true, depth, depth);
    const i32 cutSpeed = currBit.calcVelocity(BOP_RASTER, 2, false, depth, depth);
    AxisMoveToPoint(AXIS_Z, 0, 3072);
    MoveToPointP(Point {wsub(A.x, E.x), A.y, 0}, 435);
    const i32 z = wadd(A.z, E.z);
    MoveToPointP(Point {wsub(A.x, E.x), A.y, z}, plungeSpeed);
    MoveToPointP(Point {wsub(A.x, E.x), wadd(A.y, E.y), z}, cutSpeed);
    bool far = true;
    const i32 s = std::max(step, 1);
    for (i64 x = static_cast<i64>(A.x) - E.x; x <= A.x; x += s) {
        const i32 y = far ? wadd(A.y, E.y) : A.y;
        MoveToPoint(Point {static_cast<i32>(x), y, z}, cutSpeed);
        far = !far;
        MoveToPointP(Point {static_cast<i32>(x), far ? wadd(A.y, E.y) : A.y, z}, cutSpeed);
    }
    MotionFlush(true);
    AxisMoveToPoint(AXIS_Z, 0, 435);
    return 1;
}

} // namespace emu
