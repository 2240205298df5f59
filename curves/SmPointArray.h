#pragma once
// Point and knot lists carried between the curve engine and the kernel.
#include "curves/kernel/IwBase.h"

#include <memory>

// 3D points, created lazily in the calling thread's kernel context.
class SmPointArray
{
public:
    SmPointArray();
    SmPointArray(const SmPointArray& other);
    SmPointArray& operator=(const SmPointArray& other);
    virtual ~SmPointArray();

    // Appends under the distance rule: with two or more points held, a point
    // closer than 0.5 to the last one is dropped, a point exactly on the first
    // one closes the run, any other is appended unless an equal point is held.
    void addPoint(double x, double y, double z);
    // Appends unless an equal point is held; true when appended.
    bool addPointNoDistanceCheck(double x, double y, double z);
    void appendPoint(double x, double y, double z);

    void getPoint(long i, IwVector3d& p) const;
    void getPoint(long i, double& x, double& y, double& z) const;
    void getPoint(long i, double& x, double& y) const;
    double x(int i) const;
    double y(int i) const;
    double z(int i) const;
    unsigned getNumberOfPoints() const;
    void delLast();
    void reset();
    IwTA<IwVector3d>* getArray() { return m_points.get(); }
    const IwTA<IwVector3d>* getArray() const { return m_points.get(); }

    // Copies the run from the read position to the next corner (a turn of
    // 90 degrees or more) into out; false when fewer than three points remain.
    bool getPointsToNextCorner(SmPointArray*& out);

    // Debug dump: the count, then "x y 0.0" per point.
    void writeToFile(const char* path) const;

protected:
    IwTA<IwVector3d>& storage();
    bool holdsEqual(const IwVector3d& p) const;

    std::unique_ptr<IwTA<IwVector3d>> m_points;
    int m_readPosition = 0;
};

// Bezier control points: coinciding points are kept.
class SmControlPointArray : public SmPointArray
{
public:
    ~SmControlPointArray() override = default;
    void addPoint(double x, double y, double z);
};

class SmKnotArray
{
public:
    SmKnotArray();
    SmKnotArray(const SmKnotArray& other);
    SmKnotArray& operator=(const SmKnotArray& other);
    virtual ~SmKnotArray();

    void addKnot(double k);
    // False with *out = 0.0 when i is out of range.
    bool getKnot(unsigned long i, double* out) const;
    int getNumberOfKnots() const;

private:
    std::unique_ptr<IwTA<double>> m_knots;
};
