#pragma once
// A carving outline as an ordered list of curves, with what the rest of the
// program reads from it: its box, its start and end points, a flat list of
// samples (x, y, z per sample) and the crossings recorded on it. The path
// owns its curves. Building an outline from a carving's vertices lives with
// the board model (model/outline), which only appends curves here.
#include "curves/SmCurve.h"
#include "curves/SmPointArray.h"

#include <QList>
#include <QPoint>
#include <memory>
#include <vector>

class Path;
class SplineData;
class DrawSink;

class SmPath
{
public:
    SmPath();
    SmPath(const SmPath& other);
    SmPath& operator=(const SmPath& other);
    // Takes ownership of c itself (the caller allocated it with new).
    explicit SmPath(SmCurve* c);
    // Copies of the curves, in order; loop is a hint kept for the caller.
    SmPath(const std::vector<const SmCurve*>& curves, bool loop);
    // A curve fitted through an integer tool path (see fitPoints).
    explicit SmPath(const Path& path);
    // One curve per line, quadratic or cubic segment of vector data.
    explicit SmPath(const SplineData* data);
    virtual ~SmPath();

    // ---- the curve list ----
    int count() const { return int(m_curves.size()); }
    SmCurve* curve(int i) const { return i >= 0 && i < count() ? m_curves[size_t(i)] : nullptr; }
    const std::vector<SmCurve*>& curves() const { return m_curves; }
    // Appends c; the path takes ownership (null is ignored).
    void append(SmCurve* c);
    void clear();
    bool loopHint() const { return m_loop; }

    // ---- construction helpers ----
    bool fitPoints(const Path& path);
    // Appends the data's segments (through its transform). Zero-length lines
    // and segments of an unknown order are skipped with a log line.
    bool generateFromSplineData(const SplineData* data);
    bool resetBoundingBox();
    SmPath& setBoundingBox(double minX, double minY, double maxX, double maxY);
    SmPath& updateBoundingBox(double x1, double y1, double x2, double y2);
    SmPath& reverse();
    SmPath reversed() const;
    SmPath& orientProfile();
    SmPath& chainCurves();
    // A new curve (owned by the caller) joining every curve into one;
    // with fixUndercuts, the joined profile made single-valued in x.
    SmCurve* join(bool fixUndercuts) const;
    SmCurve* fixUndercuts(SmCurve* profile) const;

    // ---- queries ----
    double length() const;
    double polygonLength() const;
    long getPointAtDistance(double d, double& x, double& y) const;
    bool closestPoint(int x, int y, int* along) const;
    QPoint nearestPoint(int x, int y, long* curveIndex, double* distance) const;
    bool isNear(int x, int y, int tolerance) const;
    bool isLoop() const;
    bool isRectangular() const;
    bool evaluate(double step);
    int sampleCount() const { return int(samples.size() / 3); }
    void getPoint(long i, double& x, double& y) const;
    void getPoint(long i, double& x, double& y, double& z) const;
    void draw(DrawSink& sink) const;
    void convertToOld(Path* out) const;
    void offset(double distance, bool side, Path* out, bool sharpCorners, bool spare = false) const;

    // ---- crossings and cuts ----
    bool intersect();
    bool intersect(SmPath* other);
    void addIntersectionInfo(long curveIndex, double t);
    void clearIntersectionInfo();
    int crossingCount() const { return int(m_crossIndex.size()); }
    long crossingCurve(int i) const { return m_crossIndex[i]; }
    double crossingParam(int i) const { return m_crossParam[i]; }
    bool splitPath(int x, int y, SmPath* before, SmPath* after) const;
    int split(double d);
    bool getTangentBezPoint(
        double x, double y, bool before, double distance, double& outX, double& outY) const;

    // Fills mask (width x height, all 0 on entry) with 1 on the outline, 2
    // outside and 0 inside; (x0, y0) is the board cell of mask cell 0. False
    // (and a log line) when cell 0 lies on the outline: the caller did not
    // pad the mask and the outside cannot be found.
    bool map(unsigned short* mask, int x0, int y0, int width, int height) const;

    // ---- data read directly by callers ----
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    double startX = 0, startY = 0, endX = 0, endY = 0;
    bool elliptical = false;
    QList<double> samples;

private:
    void copyFrom(const SmPath& other);

    SmPointArray m_fitting;
    std::vector<SmCurve*> m_curves;
    bool m_loop = false;
    QList<long> m_crossIndex;
    QList<double> m_crossParam;
};
