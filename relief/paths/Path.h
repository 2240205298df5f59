#pragma once
// Tool paths on the integer grid of a board face: a start point and a chain
// of one-cell steps to the eight neighbours, each step one byte (bits 0-2 the
// direction, bits 3-7 a signed depth change of -16..15). A path has a scale,
// the grid cells per real unit; points given in real units are scaled and
// rounded half away from zero.
#include "foundation/math/Point3d.h"

#include <QImage>
#include <QPixmap>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

class PathList;

class Path
{
public:
    // Direction codes of the step byte: (dx, dy) for codes 0..7.
    static const int stepDx[8];
    static const int stepDy[8];
    static const double stepLength[8];

    typedef Point3d<double> Point;

    explicit Path(int scale = 1);
    Path(const Path& other);
    Path& operator=(const Path& other);
    ~Path();

    void init(int scale);
    void clear();

    // Building, in real units. Points that are not finite, or that lie beyond
    // the grid an int can address, are refused.
    void put(double x, double y, double z);
    void _put(int x, int y, int z);
    void putLine(double x0, double y0, double x1, double y1);
    void putArc(double cx, double cy, double radius, double startAngle, double endAngle);
    void putOval(double cx, double cy, double a, double b, double z, double rotation);
    void putBezier(double x1, double y1, double z1, double x2, double y2, double z2, double x3,
                   double y3, double z3);
    void putBezier(double x1, double y1, double x2, double y2, double x3, double y3);
    void end();
    void append(const Path& other);
    void offset(int dx, int dy, int dz);

    // Reading.
    int scale() const { return m_scale; }
    int count() const { return m_count; }
    int capacity() const { return m_capacity; }
    const unsigned char* steps() const { return m_steps; }
    bool isEmpty() const { return m_empty; }
    double gridLength() const { return m_gridLength; }
    int length() const;
    int startX() const { return m_startX; }
    int startY() const { return m_startY; }
    int startZ() const { return m_startZ; }
    int endX() const { return m_endX; }
    int endY() const { return m_endY; }
    int endZ() const { return m_endZ; }
    double minX() const { return m_minX; }
    double maxX() const { return m_maxX; }
    double minY() const { return m_minY; }
    double maxY() const { return m_maxY; }
    double minZ() const { return m_minZ; }
    double maxZ() const { return m_maxZ; }
    double lastX() const { return m_lastX; }
    double lastY() const { return m_lastY; }
    double lastZ() const { return m_lastZ; }
    // Start and end on one cell (x and y).
    bool isClosed() const { return !m_empty && m_startX == m_endX && m_startY == m_endY; }

    // Marks: (step index, value) pairs.
    void setMark(int value);
    void setMark(int step, int value);
    int getMark(int step) const;
    void clrMark(int step, int value);
    const std::vector<std::pair<int, int>>& marks() const { return m_marks; }

    PathList trim(double x, double y, double width, double height) const;
    void crossHoriz(unsigned short* map, int x0, int y0, int width, int height) const;
    void crossVert(unsigned short* map, int x0, int y0, int width, int height) const;

    // A picture of the path; the image on any thread, the pixmap only on the
    // GUI thread.
    QImage toImage(int width, int height) const;
    QPixmap toPixmap(int width, int height) const;

    // Fills intersections() with the points where the two (scale 1) paths meet.
    void pathIntersection(const Path& a, const Path& b);
    const std::vector<Point>* intersections() const { return m_intersections.get(); }

private:
    friend class PathIterator;

    void grow();
    void cross(unsigned short* map, int x0, int y0, int width, int height, bool vertical) const;

    std::unique_ptr<std::vector<Point>> m_intersections;
    int m_scale = 1;
    unsigned char* m_steps = nullptr;
    int m_count = 0;
    int m_capacity = 0;
    int m_startX = 0, m_startY = 0, m_startZ = 0;
    int m_endX = 0, m_endY = 0, m_endZ = 0;
    double m_gridLength = 0;
    double m_minX = 0, m_maxX = 0, m_minY = 0, m_maxY = 0, m_minZ = 0, m_maxZ = 0;
    double m_lastX = 0, m_lastY = 0, m_lastZ = 0;
    bool m_empty = true;
    std::vector<std::pair<int, int>> m_marks;
};

// Walks a path forwards or backwards, in real units or grid cells,
// optionally mirrored. Mirroring applies to the steps only: the walk
// reflects the path about its start point.
class PathIterator
{
public:
    enum Direction { Forward = 0, MirrorX = 1, MirrorY = 2, MirrorXY = 3 };

    explicit PathIterator(const Path* path, int direction = Forward);
    explicit PathIterator(const Path& path, int direction = Forward);

    bool first(double& x, double& y);
    bool first(double& x, double& y, double& z);
    bool first(int& x, int& y);
    bool next(double& x, double& y);
    bool next(double& x, double& y, double& z);
    bool next(int& x, int& y);
    bool prev(double& x, double& y);
    bool prev(double& x, double& y, double& z);
    bool last(double& x, double& y);
    bool last(double& x, double& y, double& z);
    bool last(int& x, int& y);

    int length() const;
    double arcTangent() const;
    int position() const { return m_pos; }
    const Path* path() const { return m_path; }

private:
    bool toFirst();
    bool step();
    bool stepBack();
    bool toLast();
    void real(double& x, double& y) const;

    const Path* m_path;
    const int* m_dx;
    const int* m_dy;
    int m_direction;
    int m_pos = 0;
    double m_walked = 0;
    int m_x = 0, m_y = 0, m_z = 0;
};

// A reference-counted shared list of owned paths with a walking position of
// its own. Copies share the paths.
class PathList
{
public:
    PathList() = default;
    PathList(const PathList& other);
    PathList& operator=(const PathList& other);
    ~PathList();

    void append(Path* path);
    void absorb(PathList& other);
    void clear();

    int count() const;
    bool isEmpty() const { return count() == 0; }
    Path* at(int i) const;

    // Moves to the first path and returns it; next() advances and returns
    // the path it reaches; both null at the end or on an empty list.
    Path* first();
    Path* next();
    Path* current() const;

private:
    struct Data
    {
        std::vector<Path*> paths;
        std::atomic<int> refs{1};
        ~Data();
    };

    void release();

    Data* m_data = nullptr;
    int m_pos = 0;
};
