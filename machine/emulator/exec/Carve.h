#pragma once
// The carving routines of the emulated machine: raster reliefs, drill holes,
// keyholes, edge routs and vector paths, each turned into planner moves.
#include "machine/emulator/Types.h"

namespace emu {

class FileUtil;
class ProjectNew;
struct Bit_t;

// Values the project executor sets and the carving routines read.
extern i32 originX, originY;
extern i32 sizeX, sizeY;
extern float scaleX, scaleY;
extern bool CutDepthFlag;
extern bool forceAutojig;
extern u8 DUZMode;
extern bool haveFullDepthRaster;
extern Bit_t carvingBit;

// Counts per inch and inches per count of an axis.
i32 cpi(int axis);
float ipc(int axis);
// Integer part of counts per inch of an axis times f, computed in float.
i32 cpiTimes(int axis, float f);

// ---- raster ------------------------------------------------------------------
int CarveRasterPattern(FileUtil& file, u16 flags, const Point& S, const Point& P, const Point& D,
    i32 fullDepth, i32 rotaryScale);
int CarveRasterRegion(const Point& corner, const Point& size, i32 step);
int getRasterRow();
// Largest raster working buffers accepted (cells of a row, samples of a line).
constexpr int kMaxRasterColumns = 0xFFFF;
constexpr int kMaxRasterSamples = 1 << 20;
// Largest number of samples over all lines of one carve (lines x samples).
constexpr long long kMaxRasterVisits = 1LL << 30;

// ---- drill, keyhole, edge rout -------------------------------------------------
int drill(i32 x, i32 y, i32 targetZ, float diameter, float resolution);

class Keyhole
{
public:
    Keyhole(const Point& position, float depth, int direction, float length, int kind);
    int run();
    static bool _PromptContinue(int key) { return key == 15 && _error == 0; }

    Point position;
    i32 direction = 0;
    i32 kind = 0;
    i32 depth = 0;
    i32 offset = 0;

    static i32 _error;
    static Point _exit;
    static bool _exitSet;
};

class EdgeRoutPath
{
public:
    EdgeRoutPath(u16 edges, const Point& start, const Point& size, bool a, bool b, float offset);
    void calcCorners();
    void gotoNextDepth(int edge);
    Point doRoutPass(const Point& point, int edge, bool last);
    void carve(u16 secondEdges, const Bit_t* secondBit);
    static bool isDoubleSided() { return true; }
    i32 cutStartDepth(const Bit_t& first, const Bit_t& second) const;

    u16 edges = 0;
    Point start;
    Point size;
    bool flagA = false, flagB = false;
    float offset = 0;
    Point corner[4];
    i32 depth = 0;
};
int CarveEdgeRout(
    u16 edges, const Point& start, const Point& size, float offset, u16 secondEdges, const Bit_t* secondBit);

// ---- vector --------------------------------------------------------------------
extern Point vecPoint;
extern i16 vecFirst;
// Resets the vector state kept between patterns (program start state).
void resetVectorState();

int CarveVectorPattern(FileUtil& file, const Point& origin, float sx, float sy, float sz, i32 resolution,
    i32 baseIndex, i32 depthIndex, bool unused, i32 fixedDepth, u16 flags, i32 leadIn, i32 tabDistance,
    float tabHeight, u32* outLength, u32* outAdjusted);
void ProcessVectorPoint(i32 x, i32 y, i32 z, i32 v);
void ProcessVectorSpline(
    i32 x0, i32 y0, i32 z0, i32 x1, i32 y1, i32 x2, i32 y2, i32 x3, i32 y3, i32 z3, i32 v, i32 vmin);
void controlDive(i32 target, i32 v);

} // namespace emu
